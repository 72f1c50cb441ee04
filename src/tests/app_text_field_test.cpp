/*
 * Clicks into the naming field of the settings screen and types at it, then checks both the form's
 * settings and the focus flag of the field's buffer. The set-up shows the recording tab and clicks
 * the field, so each test body starts with it focused. Keys go through the driver as an event
 * paired with a physical key.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/tests/app_driver.h"
#include "src/tests/app_fixture.h"

namespace morvex::app_testing {
namespace {

tarn::KeyEvent letter(char c, bool control = false) {
  tarn::KeyEvent event{tarn::Key::text_key(std::string(1, c))};
  event.control = control;
  return event;
}

// Right only for 'a' to 'z', and relies on the letter keys being numbered in a row: 'c' gives KeyA
// + 2.
tarn::PhysicalKey key_of(char c) {
  return static_cast<tarn::PhysicalKey>(static_cast<int>(tarn::PhysicalKey::KeyA) + (c - 'a'));
}

void type_letter(AppDriver& app, char c, bool control = false) {
  app.type(letter(c, control), key_of(c));
}

// The settings screen's naming field, reached with Tab and edited with the
// keyboard through the host's key entry and the frame's routing.
class AppTextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.scene("settings");
    app.state().settings_tab = SettingsTab::Recording;
    app.show();
    click_field();
    ASSERT_TRUE(naming_focused()) << app.focused_path().value_or("nothing focused");
  }

  // A click in the middle of the field: the row around it shares its key.
  void click_field() {
    const tarn::Runtime& rt = app.runtime();
    // Nodes and painted entries are matched by index, so the loop stops at the shorter list.
    for (std::size_t i = 0; i < rt.tree.nodes.size() && i < rt.paint.painted.size(); ++i) {
      if (!rt.tree.nodes[i].path.ends_with("naming/naming/input")) continue;
      const tarn::Rect& r = rt.paint.painted[i].rect;
      const tarn::Point at{r.x + r.width / 2, r.y + r.height / 2};
      tarn::host_pointer_move(app.runtime(), at, rt.motion.clock);
      tarn::host_pointer_press(app.runtime(), at, rt.motion.clock);
      tarn::host_pointer_release(app.runtime(), at, rt.motion.clock);
      app.frame(0.0);
      return;
    }
    ADD_FAILURE() << "the naming field was not drawn";
  }

  bool naming_focused() const {
    const std::optional<std::string> path = app.focused_path();
    return path && path->ends_with("naming/input");
  }

  // Declared before the driver, so the world is built first and outlives it.
  PrivateWorld world;
  AppDriver app{{"--snap=demo"}};
};

TEST_F(AppTextFieldTest, TypedKeysReachTheSettingsAndUndoRestoresThePattern) {
  const SettingsForm& form = app.state().settings_form;
  const std::string before = form.to_settings().output.naming_pattern;
  EXPECT_TRUE(form.naming_pattern->focused) << "focus reached the field's buffer";

  // Control+A selects the whole pattern, so the first letter replaces it and the field ends as
  // exactly "abc".
  type_letter(app, 'a', true);
  for (char c : std::string("abc"))
    type_letter(app, c);
  EXPECT_EQ(form.to_settings().output.naming_pattern, "abc");
  EXPECT_TRUE(form.dirty) << "the field's change handler ran";

  // One undo takes back all three letters and the replacement together, not just the 'c'.
  type_letter(app, 'z', true);
  EXPECT_EQ(form.to_settings().output.naming_pattern, before);
}

TEST_F(AppTextFieldTest, LeavingTheFieldTellsItsBuffer) {
  app.tab();
  EXPECT_FALSE(naming_focused());
  EXPECT_FALSE(app.state().settings_form.naming_pattern->focused);
}

}  // namespace
}  // namespace morvex::app_testing
