/*
 * Sends hand-timed events to the middle-button autoscroll and checks the state it moves to. An
 * event may change the record's state and serial in place, and its outcome tells whether it was
 * consumed and which effects follow, such as a wake-up time or a distance to scroll. Ticks carry a
 * serial, which lets an outdated one be ignored.
 */
#include "tarn/runtime/input/autoscroll.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

namespace ev = autoscroll_event;
namespace fx = autoscroll_effect;

constexpr AutoscrollButton kLeft{PointerButton::Primary, 0};
constexpr AutoscrollButton kRight{PointerButton::Secondary, 0};
constexpr AutoscrollButton kMiddle{PointerButton::Middle, 0};

struct Autoscroll {
  AutoscrollOutcome send(const AutoscrollEvent& e) {
    return anchor_autoscroll_event(record.state, record.serial, e);
  }
  void press_at(float x, float y, double t = 0.0) {
    EXPECT_TRUE(send(ev::Press{std::nullopt, 9, {x, y}, t}).consumed);
  }
  // Null once the autoscroll has ended. It points into the record, so ask again after each event.
  [[nodiscard]] const anchor_autoscroll::Active* active() const {
    return std::get_if<anchor_autoscroll::Active>(&record.state);
  }
  AutoscrollRecord record;
};

TEST(AnchorAutoscroll, AxisSpeed) {
  EXPECT_EQ(autoscroll_axis_speed(15.0f), 0.0f) << "the dead zone's edge is inside";
  EXPECT_EQ(autoscroll_axis_speed(-15.0f), 0.0f);
  EXPECT_NEAR(autoscroll_axis_speed(20.0f), 29.13f, 0.01f);
  EXPECT_NEAR(autoscroll_axis_speed(-20.0f), -29.13f, 0.01f);
}

TEST(AnchorAutoscroll, MovingAwayTicksAndScrolls) {
  Autoscroll a;
  a.record.state = anchor_autoscroll::Active{9,          std::nullopt, std::nullopt, {100, 100},
                                             {100, 100}, 0.0,          true,         false};
  const AutoscrollOutcome moved = a.send(ev::Move{{120, 100}, 1.0});
  EXPECT_FALSE(moved.consumed);
  ASSERT_EQ(moved.effects.count, 1u);
  EXPECT_EQ(std::get<fx::WakeAt>(moved.effects.items[0]).time, 1.0);
  // The tick that uses this serial replaces it, so a second tick with the same one does nothing.
  const std::uint32_t serial = *a.active()->moving;
  const AutoscrollOutcome tick = a.send(ev::Tick{1.016, serial});
  ASSERT_EQ(tick.effects.count, 2u);
  const auto& scroll = std::get<fx::ScrollBy>(tick.effects.items[0]);
  // Being 20 to the right gives 29.13 units a second, times the 0.016 s since the move.
  EXPECT_NEAR(scroll.dx, 0.466, 0.001);
  EXPECT_EQ(scroll.dy, 0.0);
  EXPECT_TRUE(a.send(ev::Tick{1.03, serial}).effects.empty()) << "a stale serial";
  const AutoscrollOutcome late = a.send(ev::Tick{2.0, *a.active()->moving});
  EXPECT_NEAR(std::get<fx::ScrollBy>(late.effects.items[0]).dx, 29.13 * 0.05, 0.01)
      << "dt capped at 0.05";
  // The last tick was at 2.0, so the time step would be negative; it counts as 0.
  const AutoscrollOutcome back = a.send(ev::Tick{1.0, *a.active()->moving});
  EXPECT_EQ(std::get<fx::ScrollBy>(back.effects.items[0]).dx, 0.0) << "a clock that went back";
  (void)a.send(ev::Stalled{});
  EXPECT_FALSE(a.active()->moving) << "a stalled scroll stops the ticks";
  EXPECT_TRUE(anchor_autoscroll_frame_tick(a.record.state, a.record.serial, 3.0, true).empty());
}

TEST(AnchorAutoscroll, AClickWithoutMotionKeepsRunningUntilTheNextPress) {
  Autoscroll a;
  a.press_at(50, 50);
  EXPECT_TRUE(a.send(ev::Release{kMiddle}).consumed);
  ASSERT_NE(a.active(), nullptr) << "still running";
  EXPECT_FALSE(a.active()->held);
  // This press ends the autoscroll, but the state lasts until the same button's release, so that
  // the release is consumed too.
  EXPECT_TRUE(a.send(ev::OtherPress{kLeft}).consumed);
  EXPECT_FALSE(a.send(ev::Release{kRight}).consumed) << "another button's release goes on";
  EXPECT_TRUE(a.send(ev::Release{kLeft}).consumed) << "the ending press's release";
  EXPECT_TRUE(std::holds_alternative<anchor_autoscroll::Idle>(a.record.state));
}

TEST(AnchorAutoscroll, DragOutAndReleaseEndsAndKeysAreSwallowed) {
  Autoscroll a;
  a.press_at(50, 50);
  (void)a.send(ev::Move{{50, 90}, 0.1});
  // The pointer went 40 away while the button was held, past the dead zone of 15, so this release
  // ends the autoscroll.
  EXPECT_TRUE(a.send(ev::Release{kMiddle}).consumed);
  EXPECT_TRUE(std::holds_alternative<anchor_autoscroll::Idle>(a.record.state));
  a.press_at(50, 50);
  EXPECT_TRUE(autoscroll_takes_key(a.record));
  EXPECT_FALSE(autoscroll_takes_key(a.record)) << "idle again: keys go on";
  a.press_at(50, 50);
  EXPECT_FALSE(a.send(ev::Cancel{}).consumed);
  EXPECT_TRUE(std::holds_alternative<anchor_autoscroll::Idle>(a.record.state));
}

TEST(AnchorAutoscroll, TheSerialWraps) {
  Autoscroll a;
  // The next serial is 0, which is still a valid one: an empty moving, not a zero, means that no
  // tick is awaited.
  a.record.serial = UINT32_MAX;
  a.press_at(50, 50);
  (void)a.send(ev::Move{{50, 90}, 0.1});
  EXPECT_EQ(a.active()->moving, 0u);
}

}  // namespace
}  // namespace tarn
