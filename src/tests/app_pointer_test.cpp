#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "src/tests/app_driver.h"
#include "src/tests/window_pictures.h"
#include "tarn-media/testing/scripted_player.h"
#include "tarn/testing/render_scene.h"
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

// The screen's lists take the height the notice line leaves them: their
// ends stay above the status bar, with or without a notice.
TEST(AppPointer, ListsEndAboveTheStatusBarUnderANotice) {
  for (const char* scene : {"many", "clips-many"}) {
    for (bool notice : {false, true}) {
      AppDriver driver({"--snap=demo"});
      driver.scene(scene);
      if (notice) driver.state().show_error("cannot connect to daemon: refused");
      driver.show();
      const char* scroller = std::string_view(scene) == "many" ? "list-scroller" : "clips-scroller";
      const std::optional<tarn::Rect> list = driver.box_of(scroller);
      const std::optional<tarn::Rect> bar = driver.box_of("statusbar");
      ASSERT_TRUE(list && bar) << scene;
      EXPECT_LE(list->y + list->height, bar->y + 0.01f) << scene << (notice ? " with" : " without");
      if (notice) {
        const std::optional<tarn::Rect> line = driver.box_of("notice");
        ASSERT_TRUE(line);
        EXPECT_GE(list->y, line->y + line->height) << scene;
      }
    }
  }
}

// A list scrolled far down paints only inside its box: the caption, the
// screen's header, the notice line and the status bar keep their pixels.
TEST(AppPointer, AScrolledListStaysInsideItsBox) {
  struct Case {
    const char* scene;
    const char* scroller;
    // An element the list scrolls.
    const char* content;
    bool notice;
  };
  for (const Case& c :
       {Case{"many", "list-scroller", "games", false}, Case{"many", "list-scroller", "games", true},
        Case{"clips-many", "clips-scroller", "clips-grid", true}}) {
    AppDriver driver({"--snap=demo"});
    leave_caption_room(driver);
    driver.scene(c.scene);
    if (c.notice) driver.state().show_error("cannot connect to daemon: refused");
    tarn::testing::SceneRun run(driver.hooks(), window_scene());
    (void)run.settle();
    const std::optional<tarn::Rect> list = box_in(run.runtime(), c.scroller);
    const std::optional<tarn::Rect> bar = box_in(run.runtime(), "statusbar");
    ASSERT_TRUE(list && bar) << c.scene;
    const tarn::RgbaImage before = run.picture();
    tarn::Runtime& rt = run.runtime();
    const tarn::Point at{list->x + list->width / 2, list->y + list->height / 2};
    tarn::host_pointer_move(rt, at, rt.motion.clock);
    for (int i = 0; i < 4; ++i)
      tarn::host_wheel_notches(rt, at, tarn::WheelNotches{.dy = -1.0f}, rt.motion.clock);
    (void)run.settle();
    ASSERT_GT(scroll_offset_in(rt, c.content).value_or(0.0), 0.0) << c.scene;
    const tarn::RgbaImage after = run.picture();
    const auto top = static_cast<std::uint32_t>(std::floor(list->y));
    EXPECT_EQ(picture_differences(after, before, PictureRegion{0, 0, before.width, top}), "")
        << c.scene << (c.notice ? " with a notice" : "");
    const auto bottom = static_cast<std::uint32_t>(std::ceil(bar->y));
    EXPECT_EQ(
        picture_differences(after, before, PictureRegion{0, bottom, before.width, UINT32_MAX}), "")
        << c.scene;
  }
}

// A long status in the review's transport row: the buttons keep the width
// their labels need, and the status is cut instead.
TEST(AppPointer, TheTransportKeepsItsButtonsWholeBesideAStatus) {
  const char* buttons[] = {"fullscreen", "clip", "toggle-details"};
  std::vector<float> widths;
  for (bool status : {false, true}) {
    AppDriver driver({"--snap=demo"});
    driver.scene("details");
    if (status)
      driver.state().review.export_status =
          "Export failed: ffmpeg produced no output; the clips folder is full of old exports";
    driver.show();
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
      const std::optional<tarn::Rect> box = driver.box_of(buttons[i]);
      ASSERT_TRUE(box) << buttons[i];
      if (!status) {
        widths.push_back(box->width);
      } else {
        EXPECT_GE(box->width, widths[i] - 0.01f) << buttons[i];
      }
    }
    if (status) {
      const std::optional<tarn::Rect> note = driver.box_of("export-note");
      const std::optional<tarn::Rect> row = driver.box_of("transport");
      ASSERT_TRUE(note && row);
      EXPECT_LE(note->x + note->width, row->x + row->width + 0.01f);
    }
  }
}

// The drawn opacity of the element keyed `key` in the last frame; none
// when the frame drew no such element.
std::optional<float> drawn_opacity(AppDriver& driver, std::string_view key) {
  const tarn::Runtime& rt = driver.runtime();
  for (std::size_t i = 0; i < rt.tree.nodes.size(); ++i)
    if (rt.tree.nodes[i].key == key && i < rt.paint.display_list.records.size())
      return rt.paint.display_list.records[i].opacity[0];
  return std::nullopt;
}

// The clip plays with its controls hidden until the pointer is over the
// video; there they show, and each button does what it says.
TEST(AppPointer, TheClipsControlsShowOverTheVideoAndAct) {
  tarn::testing::ScriptedOpener players;
  players.prepare = [](tarn::testing::ScriptedPlayer& p) {
    p.duration = 30.0;
    p.duration_known = true;
    p.current = 10.0;
  };
  AppDriver driver({"--snap=demo"});
  driver.scene("clip");
  ASSERT_EQ(players.opened.size(), 1u);
  tarn::testing::ScriptedPlayer& player = *players.opened[0];
  ASSERT_TRUE(player.playing);
  driver.show();
  driver.pointer_move(tarn::Point{2.0f, 790.0f});
  for (int i = 0; i < 30; ++i)
    driver.frame(1.0 / 30.0);
  EXPECT_EQ(drawn_opacity(driver, "controls"), 0.0f) << "playing, the pointer off the video";
  ASSERT_TRUE(driver.move_to("video"));
  for (int i = 0; i < 30; ++i)
    driver.frame(1.0 / 30.0);
  EXPECT_EQ(drawn_opacity(driver, "controls"), 1.0f) << "the pointer over the video";

  struct Case {
    const char* button;
    tarn::PlayerCommand command;
  };
  for (const Case& c : {Case{"rewind", tarn::PlayerCommand::seek(8.0)},
                        Case{"advance", tarn::PlayerCommand::seek(10.0)},
                        Case{"play-pause", tarn::PlayerCommand::pause()}}) {
    ASSERT_TRUE(driver.press(c.button)) << c.button;
    ASSERT_FALSE(player.commands.empty()) << c.button;
    EXPECT_EQ(player.commands.back(), c.command) << c.button;
  }
  EXPECT_FALSE(player.playing);
  ASSERT_TRUE(driver.press("mute"));
  EXPECT_TRUE(player.muted);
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
