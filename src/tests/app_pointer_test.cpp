#include <gtest/gtest.h>

#include "src/tests/app_driver.h"

namespace morvex::app_testing {
namespace {

// Pressed through the runtime's own routing on the painted frame: the
// button switches screens, unless an open dialog covers the window, which
// a press outside it dismisses instead.
TEST(AppPointer, PressOnSettingsSwitchesScreensUnlessADialogIsOpen) {
  struct Case {
    const char* scene;
    Screen screen;
    bool dialog_after;
  };
  for (const Case& c :
       {Case{"history", Screen::Settings, false}, Case{"delete", Screen::History, false}}) {
    AppDriver driver({"--snap=demo"});
    driver.scene(c.scene);
    driver.show();
    ASSERT_TRUE(driver.press("open-settings")) << c.scene;
    driver.frame(0.0);
    EXPECT_EQ(driver.state().screen, c.screen) << c.scene;
    EXPECT_EQ(driver.state().pending_history_delete.has_value(), c.dialog_after) << c.scene;
  }
}

}  // namespace
}  // namespace morvex::app_testing
