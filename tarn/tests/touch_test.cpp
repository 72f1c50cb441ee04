// A finger on the window through the host's touch entry, as the window
// system reports it: taps press, swipes pan the list under them and fling
// it, a finger held still is a secondary press.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/wheel_entries.h"
#include "tarn/runtime/interaction/touch_track.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/headless_host.h"

namespace tarn {
namespace {

struct Taps {
  int presses = 0;
  int secondary = 0;
  int drags = 0;
};

constexpr float kRow = 24.0f;
constexpr int kRows = 40;  // 960 points in a 300-point list: 660 to scroll

// A 300-point list of pressable rows at the top of a 400 × 300 window;
// its first row drags at a touch, its second takes secondary presses.
struct TouchList {
  TouchList() {
    hooks.on_view = [this] {
      El list = El{}.key("list")
                    .column()
                    .width(Dimension::points(400))
                    .height(Dimension::points(300))
                    .flex_shrink(0.0f)
                    .scroll_vertical()
                    .clip();
      for (int i = 0; i < kRows; ++i) {
        El row = El{}.key("row-" + std::to_string(i))
                     .width(Dimension::points(400))
                     .height(Dimension::points(kRow))
                     .flex_shrink(0.0f)
                     .on_press([](Taps& t) { ++t.presses; });
        if (i == 0)
          row = std::move(row).drag_on_touch().on_drag(
              [](Taps& t, DragRecord&, HandlerCx&) { ++t.drags; });
        if (i == 1)
          row = std::move(row).on_secondary_press(
              [](Taps& t, const Point&, HandlerCx&) { ++t.secondary; });
        list = std::move(list).child(std::move(row));
      }
      return El{}.child(std::move(list));
    };
    host.emplace(*rt, hooks);
    host->sync_window_state();
    host->sync_window_state();
  }

  void touch(wsys::TouchPhase phase, float x, float y, std::uint64_t finger = 1) {
    host->host().window_event(
        host->loop(), *host->host().window_id(),
        wsys::WindowEvent{wsys::window_event::Touch{phase, x, y, std::nullopt, finger}});
  }
  // Frames `dt` apart on the window system's clock and the runtime's.
  void frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) {
      host->advance(dt);
      (void)rt->run_frame(hooks, dt, 0.0);
    }
  }
  // A finger from `from` to `to` in `steps` moves `dt` apart, a frame
  // after each.
  void swipe(Point from, Point to, int steps, double dt) {
    touch(wsys::TouchPhase::Started, from.x, from.y);
    for (int i = 1; i <= steps; ++i) {
      host->advance(dt);
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      touch(wsys::TouchPhase::Moved, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
      (void)rt->run_frame(hooks, dt, 0.0);
    }
  }
  [[nodiscard]] double offset() const {
    for (const RetainedNode& n : rt->tree.nodes)
      if (n.key == "list") return rt->scroll.states.find(n.node_id)->y;
    ADD_FAILURE() << "no list";
    return -1.0;
  }
  [[nodiscard]] TouchTrack::State state() const { return rt->pointer.touch_track.state; }

  Taps taps;
  std::unique_ptr<Runtime> rt =
      std::make_unique<Runtime>(400, 300, 1, 0, test::inter_text_context());
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(taps);
  std::optional<HeadlessHost> host;
};

// The content follows the finger one to one; a finger that rests before
// it lifts leaves the list where it is, and nothing is pressed.
TEST(TouchPan, AFingerDragScrollsTheListUnderIt) {
  TouchList t;
  t.swipe({200, 250}, {200, 130}, 6, 0.02);
  EXPECT_EQ(t.state(), TouchTrack::State::Panning);
  EXPECT_DOUBLE_EQ(t.offset(), 120.0);
  t.host->advance(0.2);
  t.touch(wsys::TouchPhase::Ended, 200, 130);
  t.frames(30);
  EXPECT_DOUBLE_EQ(t.offset(), 120.0) << "no fling after a rest";
  EXPECT_EQ(t.taps.presses, 0) << "a pan presses no row";
  EXPECT_EQ(t.state(), TouchTrack::State::Idle);
  EXPECT_FALSE(t.rt->pointer.state.position) << "the finger left";
}

// Lifted while moving, the list coasts on, slows and comes to rest inside
// its range; pulled past its start, it springs back.
TEST(TouchPan, AFlingGlidesAndSettles) {
  TouchList t;
  t.swipe({200, 250}, {200, 150}, 5, 1.0 / 60.0);
  const double lifted = t.offset();
  t.touch(wsys::TouchPhase::Ended, 200, 150);
  t.frames(2);
  EXPECT_GT(t.offset(), lifted) << "it coasts on";
  t.frames(240);
  const double rest = t.offset();
  EXPECT_GT(rest, lifted + 100.0);
  EXPECT_LE(rest, 660.0);
  t.frames(10);
  EXPECT_EQ(t.offset(), rest) << "and settles";
  EXPECT_EQ(t.taps.presses, 0);

  TouchList pulled;
  pulled.swipe({200, 50}, {200, 250}, 5, 0.02);
  EXPECT_LT(pulled.offset(), -50.0) << "the rubber band shows the pull past the start";
  pulled.host->advance(0.2);
  pulled.touch(wsys::TouchPhase::Ended, 200, 250);
  pulled.frames(120);
  EXPECT_EQ(pulled.offset(), 0.0) << "and springs back";
}

TEST(TouchPan, TheSlopDecidesAndASidewaysSwipePansTheVerticalList) {
  struct Case {
    const char* name;
    Point to;
    TouchTrack::State state;
    double offset;
  };
  for (const Case& c : {
           Case{"8.0 points stay a press", {200, 242}, TouchTrack::State::Pressed, 0.0},
           Case{"8.01 points pan", {200, 241.99f}, TouchTrack::State::Panning, 8.01},
           Case{"sideways over a vertical list", {100, 240}, TouchTrack::State::Panning, 10.0},
       }) {
    TouchList t;
    t.touch(wsys::TouchPhase::Started, 200, 250);
    t.host->advance(0.02);
    t.touch(wsys::TouchPhase::Moved, c.to.x, c.to.y);
    t.frames(1);
    EXPECT_EQ(t.state(), c.state) << c.name;
    EXPECT_NEAR(t.offset(), c.offset, 1e-3) << c.name;
    EXPECT_FALSE(t.rt->pointer.touch_track.horizontal) << c.name;
  }
}

TEST(TouchPress, AFingerHeldStillIsASecondaryPressAndATapAPress) {
  TouchList held;
  held.touch(wsys::TouchPhase::Started, 200, 36);  // row 1
  held.frames(20);
  EXPECT_EQ(held.taps.secondary, 0) << "not before half a second";
  held.frames(20);
  EXPECT_EQ(held.taps.secondary, 1);
  EXPECT_EQ(held.state(), TouchTrack::State::LongPressed);
  held.touch(wsys::TouchPhase::Ended, 200, 36);
  held.frames(1);
  EXPECT_EQ(held.taps.presses, 0) << "a long press is no tap";
  EXPECT_EQ(held.state(), TouchTrack::State::Idle);

  TouchList tapped;
  tapped.touch(wsys::TouchPhase::Started, 200, 36);
  tapped.frames(3);
  tapped.touch(wsys::TouchPhase::Ended, 202, 37);
  tapped.frames(40);
  EXPECT_EQ(tapped.taps.presses, 1);
  EXPECT_EQ(tapped.taps.secondary, 0) << "the lifted finger's deadline does nothing";
}

TEST(TouchPress, AnElementThatDragsOnTouchTakesTheFinger) {
  TouchList t;
  t.swipe({200, 12}, {200, 112}, 5, 0.02);  // row 0
  t.touch(wsys::TouchPhase::Ended, 200, 112);
  t.frames(2);
  EXPECT_GT(t.taps.drags, 0);
  EXPECT_EQ(t.offset(), 0.0) << "the list stays put";
  EXPECT_EQ(t.taps.presses, 0);
}

// A scroll that moves the content under a held press, by the wheel as by a
// finger, turns the press into no click.
TEST(ScrolledPress, AWheelNotchUnderAHeldPressMakesItNoClick) {
  for (const bool scrolled : {false, true}) {
    TouchList t;
    t.host->pointer_press(200, 100);
    if (scrolled)
      host_wheel_notches(*t.rt, {200, 100}, WheelNotches{.dy = -1.0f}, t.rt->motion.clock);
    t.frames(30);
    t.host->pointer_release(200, 100);
    t.frames(2);
    EXPECT_EQ(t.offset() > 0.0, scrolled);
    EXPECT_EQ(t.taps.presses, scrolled ? 0 : 1) << (scrolled ? "scrolled" : "held still");
  }
}

}  // namespace
}  // namespace tarn
