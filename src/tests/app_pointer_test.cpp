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

// The wheel over the History list scrolls it through the runtime's own
// routing: 100 points a notch, gliding over the frames that follow. The
// demo's two games fit the window, so the list of sixty games is scrolled.
TEST(AppPointer, WheelNotchesScrollTheHistoryList) {
  {
    AppDriver fits({"--snap=demo"});
    fits.scene("history");
    fits.show();
    ASSERT_TRUE(fits.wheel("games", -1.0f));
    EXPECT_EQ(fits.scroll_offset_around("games"), 0.0) << "a list that fits stays put";
  }
  AppDriver driver({"--snap=demo"});
  driver.scene("many");
  driver.show();
  ASSERT_EQ(driver.scroll_offset_around("games"), 0.0);
  for (double expected : {100.0, 200.0}) {
    ASSERT_TRUE(driver.wheel("games", -1.0f));
    EXPECT_EQ(driver.scroll_offset_around("games"), expected);
  }
  ASSERT_TRUE(driver.wheel("games", 1.0f));
  EXPECT_EQ(driver.scroll_offset_around("games"), 100.0) << "and back toward the start";
}

}  // namespace
}  // namespace morvex::app_testing
