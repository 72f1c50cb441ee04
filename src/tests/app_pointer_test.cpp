#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "src/tests/app_driver.h"
#include "tarn/window/host/headless_host.h"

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

// A clip arrow dragged through the runtime's own press, moves and release:
// the range the panel shows while the arrow moves is the range kept after
// the release, whichever arrow it is.
TEST(AppPointer, ADraggedClipArrowKeepsTheRangeItShowed) {
  struct Case {
    const char* arrow;
    // Where the pointer goes, in fractions of the scrubber from the arrow.
    float travel;
    double start, end;
  };
  // The clip 10..40 of a longer recording shows the window -5..55 held to
  // 0..60 over the scrubber: 60 seconds across it.
  const Case cases[] = {
      {"clip-end-arrow", -1.0f / 6.0f, 10.0, 30.0},
      {"clip-end-arrow", 1.0f / 6.0f, 10.0, 50.0},
      {"clip-start-arrow", 1.0f / 6.0f, 20.0, 40.0},
  };
  for (const Case& c : cases) {
    AppDriver driver({"--snap=demo"});
    driver.scene("review");
    ASSERT_GE(driver.state().review.duration, 60.0);
    driver.state().review.clip_range = std::pair{10.0, 40.0};
    driver.show();
    // Until the strip has its laid-out width and its marks have settled.
    for (int i = 0; i < 120 && driver.frame(1.0 / 60.0); ++i) {
    }
    const std::optional<tarn::Point> from = driver.centre_of(c.arrow);
    const std::optional<tarn::Rect> strip = driver.box_of("scrubber");
    ASSERT_TRUE(from && strip) << c.arrow;
    const float dx = c.travel * strip->width;
    driver.pointer_press(*from);
    for (int step = 1; step <= 8; ++step)
      driver.pointer_move(tarn::Point{from->x + dx * static_cast<float>(step) / 8.0f, from->y});
    const tarn::Point to{from->x + dx, from->y};
    const std::string shown = text_of(driver.view(), "clip-range");
    driver.pointer_release(to);
    EXPECT_EQ(text_of(driver.view(), "clip-range"), shown) << c.arrow;
    const ReviewState& review = driver.state().review;
    ASSERT_TRUE(review.clip_range) << c.arrow;
    // Within a point of the scrubber.
    EXPECT_NEAR(review.clip_range->first, c.start, 0.5) << c.arrow << ": " << shown;
    EXPECT_NEAR(review.clip_range->second, c.end, 0.5) << c.arrow << ": " << shown;
    EXPECT_FALSE(review.timeline_hold) << c.arrow;
  }
}

// A finger on the History list of sixty games, through the window host's
// touch entry on the headless window system: a drag scrolls the list with
// the finger, a fling glides on and settles, a long press opens no game.
TEST(AppTouch, AFingerPansAndFlingsTheHistoryList) {
  AppDriver driver({"--snap=demo"});
  driver.scene("many");
  driver.show();
  // The window system's touches reach the runtime through the host; the
  // frames are the runtime's own.
  tarn::HeadlessHost window(driver.runtime(), driver.hooks());
  std::optional<tarn::Point> at = driver.centre_of("games");
  ASSERT_TRUE(at);
  at->y = std::min(at->y, driver.runtime().metrics.logical_height / 2);
  const Screen screen = driver.state().screen;
  const auto touch = [&](wsys::TouchPhase phase, float y) {
    window.host().window_event(
        window.loop(), *window.host().window_id(),
        wsys::WindowEvent{wsys::window_event::Touch{phase, at->x, y, std::nullopt, 1}});
  };
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      window.advance(1.0 / 60.0);
      driver.frame(1.0 / 60.0);
    }
  };
  touch(wsys::TouchPhase::Started, at->y);
  for (int i = 1; i <= 5; ++i) {
    window.advance(0.02);
    touch(wsys::TouchPhase::Moved, at->y - 30.0f * static_cast<float>(i));
    driver.frame(0.02);
  }
  EXPECT_DOUBLE_EQ(*driver.scroll_offset_around("games"), 150.0) << "one to one with the finger";
  touch(wsys::TouchPhase::Ended, at->y - 150.0f);
  frames(3);
  EXPECT_GT(*driver.scroll_offset_around("games"), 150.0) << "the fling glides on";
  frames(300);
  const double rest = *driver.scroll_offset_around("games");
  frames(5);
  EXPECT_EQ(*driver.scroll_offset_around("games"), rest) << "and settles";
  EXPECT_EQ(driver.state().screen, screen) << "a pan opens no game";

  touch(wsys::TouchPhase::Started, at->y);
  frames(40);  // past half a second
  touch(wsys::TouchPhase::Ended, at->y);
  frames(2);
  EXPECT_EQ(driver.state().screen, screen) << "nor does a long press";
  EXPECT_EQ(*driver.scroll_offset_around("games"), rest);
}

}  // namespace
}  // namespace morvex::app_testing
