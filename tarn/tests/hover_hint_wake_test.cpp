/*
 * Checks that a hover hint waiting out its delay adds one wake to the list of deadlines, first
 * with pointer states built by hand, then through a real frame. The delay controller is stepped
 * into a state, and schedule_wake() turns that state and the clock into a deadline or nothing. The
 * frame test reaches the same result from a pointer position and a tooltip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/input/wake.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/clocked_window.h"

namespace tarn {
namespace {

const DelayTarget kTarget{"root/card", 7};

PointerInput hint_in(DelayInputKind kind, double at) {
  PointerInput pointer;
  pointer.delay_controller.step(DelayInput{kind, kTarget, at}, pointer.hover_hint_delay, 0.0);
  return pointer;
}

TEST(ScheduleWake, TheHintsDueTimeJoinsTheWakesOnce) {
  struct Case {
    const char* name;
    PointerInput pointer;
    double clock;
    std::vector<double> wakes;
  };
  // Enter at 1.0 falls due at 1.5 under the default hint delay, so a clock of 1.2 still needs the
  // wake and one of 2.0 does not.
  const std::vector<Case> cases = {
      {"an idle hint wakes nothing", PointerInput{}, 1.0, {}},
      {"a target waits out the delay", hint_in(DelayInputKind::Enter, 1.0), 1.2, {1.5}},
      {"a due time reached had its wake", hint_in(DelayInputKind::Enter, 1.0), 2.0, {}},
      {"a shown hint has nothing due", hint_in(DelayInputKind::ShowNow, 1.0), 1.2, {}},
  };
  for (const Case& c : cases) {
    std::vector<double> deadlines;
    // The second call must find the deadline already listed: {1.5} stays one entry, not two.
    schedule_wake(c.pointer, c.clock, deadlines);
    schedule_wake(c.pointer, c.clock, deadlines);
    EXPECT_EQ(deadlines, c.wakes) << c.name;
  }
}

// A frame whose pointer rests on an element with a tooltip hands it to the
// hint machine and plans the wake that shows it, the hint delay later.
TEST(ScheduleWake, TheFramePlansTheHintsWake) {
  test::ClockedWindow<int> w;
  w.hooks.on_view = [] {
    return El{}.key("root").child(El{}.key("card")
                                      .width(Dimension::points(40))
                                      .height(Dimension::points(40))
                                      .tooltip("A card"));
  };
  w.show();
  w.rt->pointer.state.position = Point{10, 10};
  // Read before the frame, which may move the clock on, so the hint's start time is just bounded
  // from below.
  const double at = w.rt->motion.clock;
  w.frame();
  EXPECT_EQ(w.rt->pointer.delay_controller.state(), DelayState::Delaying);
  const std::vector<double>& wakes = w.rt->timers.deadlines;
  EXPECT_NE(std::ranges::find(wakes, w.rt->pointer.delay_controller.time() + 0.5), wakes.end());
  EXPECT_GE(w.rt->pointer.delay_controller.time(), at);
}

}  // namespace
}  // namespace tarn
