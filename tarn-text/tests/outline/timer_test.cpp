/*
 * Steps the outline timer by hand through its idle, started, handing and running states, with
 * times and markers made up by the test. outline_timer_step changes the timer it is given and
 * returns a value when work is due. One test checks single steps from a table of states, the other
 * follows the state left behind by several steps in a row.
 */
#include "tarn-text/outline/timer.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

using namespace std::chrono_literals;
using outline_timer::Handing;
using outline_timer::Idle;
using outline_timer::Running;
using outline_timer::Started;

// A fixed instant that the other times are counted from, so no test waits or reads the real clock.
const std::chrono::steady_clock::time_point kT0{std::chrono::seconds(1000)};

TEST(OutlineTimer, States) {
  struct Case {
    const char* name;
    OutlineTimer timer;
    bool idle;
    uint64_t marker;
    std::chrono::nanoseconds at;  // after kT0
    bool due;
    std::optional<std::chrono::nanoseconds> follow_up;
  };
  const auto done = std::make_shared<std::atomic<bool>>(true);
  const auto pending = std::make_shared<std::atomic<bool>>(false);
  const std::vector<Case> cases = {
      {"idle with nothing pending", Idle{}, true, 0, 0s, false, {}},
      {"idle with work", Idle{}, false, 0, 0s, true, 3s},
      {"started, 2.9 s", Started{kT0}, false, 0, 2900ms, false, {}},
      {"started, 3 s", Started{kT0}, true, 0, 3s, true, {}},
      {"started later than now", Started{kT0 + 5s}, false, 0, 0s, false, {}},
      {"handing, not done", Handing{pending, 4}, false, 9, 100s, false, {}},
      {"handing, done", Handing{done, 4}, false, 9, 100s, false, {}},
      {"running, same marker", Running{4, kT0}, false, 4, 1000s, false, {}},
      {"running, new marker, 29 s", Running{4, kT0}, false, 5, 29s, false, {}},
      {"running, new marker, 30 s", Running{4, kT0}, false, 5, 30s, true, {}},
  };
  // Each case is copied because the step writes to its timer and the table is const.
  for (Case c : cases) {
    const std::optional<OutlineTimerDue> step =
        outline_timer_step(c.timer, c.idle, c.marker, kT0 + c.at);
    EXPECT_EQ(step.has_value(), c.due) << c.name;
    // A follow-up exists on a due step alone, so the column is not compared in the other rows.
    if (step) {
      EXPECT_EQ(step->follow_up, c.follow_up) << c.name;
    }
  }
}

TEST(OutlineTimer, TransitionsKeepTheirState) {
  OutlineTimer timer = Idle{};
  (void)outline_timer_step(timer, false, 0, kT0);
  ASSERT_TRUE(std::holds_alternative<Started>(timer));
  EXPECT_EQ(std::get<Started>(timer).at, kT0);

  const auto done = std::make_shared<std::atomic<bool>>(false);
  // Handing carries marker 7, and the current marker is already 8 when the flag is set. Running
  // must keep the 7, or the change to 8 would go unnoticed.
  timer = Handing{done, 7};
  (void)outline_timer_step(timer, false, 8, kT0 + 1s);
  EXPECT_TRUE(std::holds_alternative<Handing>(timer));
  done->store(true);
  (void)outline_timer_step(timer, false, 8, kT0 + 2s);
  ASSERT_TRUE(std::holds_alternative<Running>(timer));
  EXPECT_EQ(std::get<Running>(timer).marker, 7u);
  EXPECT_EQ(std::get<Running>(timer).at, kT0 + 2s);
  // A running timer whose marker never changes is never due again.
  EXPECT_FALSE(outline_timer_step(timer, false, 7, kT0 + 10000s));
  // Running began at kT0 + 2 s, so kT0 + 32 s is exactly the 30 s needed for a new marker.
  EXPECT_TRUE(outline_timer_step(timer, false, 8, kT0 + 32s));
}

}  // namespace
}  // namespace tarn
