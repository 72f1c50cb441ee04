/*
 * Hands key events straight to the driver's key method and checks both the bool that says whether
 * the application took the key and the change in AppState. Each test gets a new world and driver
 * from the fixture. Within a test the state carries over from key to key, so the rows of the
 * tables depend on their order.
 */
#include <gtest/gtest.h>

#include "src/tests/app_driver.h"

namespace morvex::app_testing {
namespace {

tarn::KeyEvent text_key(std::string text, bool control = false) {
  tarn::KeyEvent event{tarn::Key::text_key(std::move(text))};
  event.control = control;
  return event;
}

tarn::KeyEvent escape_key() {
  return tarn::KeyEvent{tarn::Key::named(tarn::Key::Kind::Escape)};
}

class AppKeyTest : public ::testing::Test {
 protected:
  // Members are built in declaration order and destroyed in reverse, so the world exists before
  // the driver starts and outlives it.
  PrivateWorld world;
  AppDriver app{{"--snap=demo"}};
};

// Everything Escape can close, open at once: each press closes the first
// still open, in the fixed order, and then goes back.
TEST_F(AppKeyTest, EscapeClosesTheTopmostFirst) {
  AppState& s = app.state();
  s.open_sample_review();
  s.settings_form.add_dialog_open = true;
  s.pending_history_delete = "demo-1";
  s.live_recording.stop_dialog_open = true;
  s.pending_clip_delete = "baron-steal";
  s.clips_menu = RowMenu{0, "demo-1-clip"};
  s.review.full_screen = true;
  // No row below waits for this menu: it goes only with the last press, the one that leaves the
  // review.
  s.history_menu = RowMenu{1, "demo-2"};

  struct Step {
    std::string_view what;
    std::function<bool()> still_open;
  };
  const Step steps[] = {
      {"add dialog", [&] { return s.settings_form.add_dialog_open; }},
      {"history delete", [&] { return s.pending_history_delete.has_value(); }},
      {"stop and delete", [&] { return s.live_recording.stop_dialog_open; }},
      {"clip delete", [&] { return s.pending_clip_delete.has_value(); }},
      {"clips menu", [&] { return s.clips_menu.has_value(); }},
      {"full screen", [&] { return s.review.full_screen; }},
      {"review", [&] { return s.screen == Screen::Review; }},
  };
  for (const Step& step : steps) {
    // Shows that the earlier presses left this item open: a press that closed two items at once
    // would fail here on the next row.
    ASSERT_TRUE(step.still_open()) << step.what;
    EXPECT_TRUE(app.key(escape_key())) << step.what;
    EXPECT_FALSE(step.still_open()) << step.what;
  }
  EXPECT_FALSE(s.history_menu) << "going back clears both row menus";
  EXPECT_TRUE(s.back_stack.empty());
  EXPECT_FALSE(app.key(escape_key())) << "nothing open and nowhere to go back";
}

TEST_F(AppKeyTest, EscapeLeavesAnOpenHistoryMenuAlone) {
  app.state().history_menu = RowMenu{0, "demo-1"};
  EXPECT_FALSE(app.key(escape_key()));
  EXPECT_EQ(app.state().history_menu, (RowMenu{0, "demo-1"}));
}

TEST_F(AppKeyTest, ScreenKeys) {
  struct Case {
    tarn::KeyEvent key;
    bool handled;
    Screen screen;
  };
  tarn::KeyEvent meta_one = text_key("1");
  meta_one.meta = true;
  // The "1" row returns to History, and the refused keys after it must stay there. The whole text
  // has to match, so "12" does not count as "1", and Control or Meta makes a digit a refused key.
  const Case cases[] = {
      {text_key("2"), true, Screen::Settings}, {text_key("3"), true, Screen::Clips},
      {text_key("1"), true, Screen::History},  {text_key("2", true), false, Screen::History},
      {meta_one, false, Screen::History},      {text_key("12"), false, Screen::History},
      {text_key("r"), false, Screen::History}, {text_key("f"), false, Screen::History},
  };
  for (const Case& c : cases) {
    // Opened again for each row, because a key that is taken clears it.
    app.state().history_menu = RowMenu{0, "demo-1"};
    EXPECT_EQ(app.key(c.key), c.handled) << c.key.key.text.view();
    EXPECT_EQ(app.state().screen, c.screen) << c.key.key.text.view();
    EXPECT_EQ(app.state().history_menu.has_value(), !c.handled) << c.key.key.text.view();
  }
}

TEST_F(AppKeyTest, FullScreenKeyOnlyOnReview) {
  app.state().open_sample_review();
  for (std::string_view f : {"f", "F"}) {
    bool before = app.state().review.full_screen;
    EXPECT_TRUE(app.key(text_key(std::string(f))));
    EXPECT_NE(app.state().review.full_screen, before);
  }
  EXPECT_FALSE(app.key(text_key("f", true)));
}

TEST_F(AppKeyTest, ControlRReloadsOnEveryScreen) {
  for (Screen screen : {Screen::Settings, Screen::History, Screen::Clips, Screen::Clip,
                        Screen::Review, Screen::Recording}) {
    app.state().screen = screen;
    app.state().history_rx.reset();
    tarn::KeyEvent meta_r = text_key("R");
    meta_r.meta = true;
    for (const tarn::KeyEvent& key : {text_key("r", true), meta_r}) {
      // Emptied before each key, so a receiver found afterwards comes from that key and not the
      // one before.
      app.state().history_rx.reset();
      EXPECT_TRUE(app.key(key));
      EXPECT_TRUE(app.state().history_rx) << "the history loader runs again";
    }
  }
}

}  // namespace
}  // namespace morvex::app_testing
