/*
 * Steps a delay state machine by hand and checks the outcomes, state and target it reports. Each
 * step gets an input with its own time, then the show delay and the hide delay, all in plain
 * numbers, so nothing here waits on a real clock. The state carries over between steps, so a test
 * reaches its starting point by replaying the inputs that lead there, with times that never go
 * back.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tarn/runtime/interaction/delay_controller.h"

namespace tarn {
namespace {

using Kind = DelayInputKind;

const DelayTarget kA{"a", std::nullopt};
const DelayTarget kB{"b", std::nullopt};

DelayInput input(Kind kind, const DelayTarget& target, double now) {
  return DelayInput{kind, target, now};
}

// Show makes an idle controller active at once, without the 0.5 show delay. The check inside
// reports a failed setup but does not stop the calling test.
DelayController active_on(const DelayTarget& target, double at) {
  DelayController c;
  c.step(input(Kind::Show, target, at), 0.5, 0.3);
  EXPECT_EQ(c.state(), DelayState::Active);
  return c;
}

TEST(DelayController, ShowDelayWithItsTolerance) {
  struct Case {
    double at;
    DelayState state;
  };
  // Entered at 10.0 with a delay of 0.5, the target is due at 10.5. An input half a microsecond
  // early still activates it, while one 10 ms early does not.
  const Case cases[] = {
      {10.49, DelayState::Delaying},
      {10.4999995, DelayState::Active},
      {10.5, DelayState::Active},
  };
  for (const Case& c : cases) {
    DelayController controller;
    // The outcome carries the absolute time to wake at, 10.0 + 0.5, and not a length of time.
    ASSERT_EQ(controller.step(input(Kind::Enter, kA, 10.0), 0.5, 0.0),
              std::vector{DelayOutcome::wait(10.5)});
    // Entering the same target again serves as the wake-up. It returns no outcome even in the rows
    // where it turns the state to Active.
    EXPECT_TRUE(controller.step(input(Kind::Enter, kA, c.at), 0.5, 0.0).empty());
    EXPECT_EQ(controller.state(), c.state) << c.at;
  }
}

TEST(DelayController, WarmPeriodAfterLeavingAnActiveTarget) {
  // Clearing at 20.0 with a hide delay of 0.3 keeps the controller warm until 20.3. Entering
  // another target at 20.2 falls within that time, so it becomes active without a wait.
  DelayController c = active_on(kA, 19.0);
  EXPECT_EQ(c.step(input(Kind::Clear, kA, 20.0), 0.5, 0.3), std::vector{DelayOutcome::change()});
  EXPECT_EQ(c.state(), DelayState::Warm);
  EXPECT_DOUBLE_EQ(c.time(), 20.3);
  EXPECT_TRUE(c.step(input(Kind::Enter, kB, 20.2), 0.5, 0.3).empty());
  EXPECT_EQ(c.state(), DelayState::Active);
  EXPECT_EQ(c.target(), kB);

  DelayController late = active_on(kA, 19.0);
  late.step(input(Kind::Clear, kA, 20.0), 0.5, 0.3);
  // Comes after 20.3, so the warm period is over and the state turns idle. The next target has to
  // wait the full delay: 20.31 + 0.5 = 20.81.
  late.step(input(Kind::Clear, kA, 20.31), 0.5, 0.3);
  EXPECT_EQ(late.state(), DelayState::Idle);
  EXPECT_EQ(late.step(input(Kind::Enter, kB, 20.31), 0.5, 0.3),
            std::vector{DelayOutcome::wait(20.81)});
}

TEST(DelayController, TransitionTable) {
  using O = std::vector<DelayOutcome>;
  const O none;
  const O change{DelayOutcome::change()};
  struct Case {
    const char* name;
    // A function and not a controller, so that each row steps a fresh one.
    std::function<DelayController()> from;
    DelayInput in;
    // With 0 there is no warm period, and clearing an active target goes straight to idle.
    double hide;
    // The complete list in order; an empty one means that the step must report nothing.
    O outcomes;
    DelayState state;
    std::optional<DelayTarget> target;
  };
  const auto idle = [] { return DelayController(); };
  const auto delaying = [] {
    DelayController c;
    c.step(input(Kind::Enter, kA, 1.0), 0.5, 0.3);
    return c;
  };
  const auto active = [] { return active_on(kA, 1.0); };
  // Reached from Active at 1.1. The target stays set while parked, which is what the rows for the
  // same target rely on.
  const auto parked = [] {
    DelayController c = active_on(kA, 1.0);
    c.step(input(Kind::Park, kA, 1.1), 0.5, 0.3);
    return c;
  };
  // Entering another target while active shows what the hide delay decides. With 0 the old target
  // goes first and the new one waits, giving a change and then a wait until 2.0 + 0.5 = 2.5. With
  // 0.3 the controller moves to the new target directly and reports one change.
  const Case cases[] = {
      {"idle enter", idle, input(Kind::Enter, kA, 2.0), 0.3, O{DelayOutcome::wait(2.5)},
       DelayState::Delaying, kA},
      {"idle show", idle, input(Kind::Show, kA, 2.0), 0.3, none, DelayState::Active, kA},
      {"idle park", idle, input(Kind::Park, kA, 2.0), 0.3, none, DelayState::Idle, std::nullopt},
      {"delaying same enter keeps its start", delaying, input(Kind::Enter, kA, 1.2), 0.3, none,
       DelayState::Delaying, kA},
      {"delaying other enter restarts", delaying, input(Kind::Enter, kB, 1.2), 0.3,
       O{DelayOutcome::wait(1.7)}, DelayState::Delaying, kB},
      {"delaying release same parks", delaying, input(Kind::Release, kA, 1.2), 0.3, none,
       DelayState::Parked, kA},
      {"delaying park", delaying, input(Kind::Park, kA, 1.2), 0.3, none, DelayState::Parked, kA},
      {"active, no hide delay, clear", active, input(Kind::Clear, kA, 2.0), 0.0, change,
       DelayState::Idle, std::nullopt},
      {"active, no hide delay, other enter", active, input(Kind::Enter, kB, 2.0), 0.0,
       O{DelayOutcome::change(), DelayOutcome::wait(2.5)}, DelayState::Delaying, kB},
      {"active, hide delay, other enter", active, input(Kind::Enter, kB, 2.0), 0.3, change,
       DelayState::Active, kB},
      {"active show other", active, input(Kind::Show, kB, 2.0), 0.3, change, DelayState::Active,
       kB},
      {"active show-now same", active, input(Kind::ShowNow, kA, 2.0), 0.3, none, DelayState::Active,
       kA},
      {"active release same", active, input(Kind::Release, kA, 2.0), 0.3, change,
       DelayState::Parked, kA},
      {"active release other acts as clear", active, input(Kind::Release, kB, 2.0), 0.0, change,
       DelayState::Idle, std::nullopt},
      {"active park", active, input(Kind::Park, kA, 2.0), 0.3, change, DelayState::Parked, kA},
      {"parked leave keeps it", parked, input(Kind::Leave, kA, 2.0), 0.3, none, DelayState::Parked,
       kA},
      {"parked clear releases it", parked, input(Kind::Clear, kA, 2.0), 0.3, none, DelayState::Idle,
       std::nullopt},
      {"parked show same unchanged", parked, input(Kind::Show, kA, 2.0), 0.3, none,
       DelayState::Parked, kA},
      {"parked show-now same activates", parked, input(Kind::ShowNow, kA, 2.0), 0.3, none,
       DelayState::Active, kA},
      {"parked enter other", parked, input(Kind::Enter, kB, 2.0), 0.3, O{DelayOutcome::wait(2.5)},
       DelayState::Delaying, kB},
  };
  for (const Case& c : cases) {
    DelayController controller = c.from();
    EXPECT_EQ(controller.step(c.in, 0.5, c.hide), c.outcomes) << c.name;
    EXPECT_EQ(controller.state(), c.state) << c.name;
    EXPECT_EQ(controller.target(), c.target) << c.name;
  }
}

TEST(DelayController, TargetsDifferByIdPresence) {
  const DelayTarget with_id{"row", 7};
  const DelayTarget without_id{"row", std::nullopt};
  EXPECT_NE(with_id, without_id);
  DelayController c;
  c.step(input(Kind::Enter, with_id, 1.0), 0.5, 0.0);
  // The same key without an id restarts the delay at 1.1 + 0.5 = 1.6. If the two counted as one
  // target, the list would be empty and the first start would stand.
  EXPECT_EQ(c.step(input(Kind::Enter, without_id, 1.1), 0.5, 0.0),
            std::vector{DelayOutcome::wait(1.6)});
  EXPECT_EQ(c.target(), without_id);
}

}  // namespace
}  // namespace tarn
