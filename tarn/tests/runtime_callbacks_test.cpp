/*
 * Checks what the window loop's callbacks answer when run on the runtime that a set of hooks
 * holds. The idle probe chooses between sleeping, going on and asking for a frame, and may fire
 * due timers on the way. The frame steps call the view only when work is waiting. Each case builds
 * its own runtime, because a probe or a frame uses up the timers and flags it was given.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// A runtime whose clock reads 1 s, with hooks that hold it.
struct Held {
  Held() {
    hooks.held_runtime = test::make_runtime();
    rt().motion.clock = 1.0;
  }
  Runtime& rt() { return *hooks.held_runtime; }
  // Declared before hooks, which are made from it.
  int state = 0;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
};

TEST(IdleProbe, AnswersWhetherTheLoopMayGoIdle) {
  struct Case {
    const char* name;
    std::function<void(Runtime&)> setup;
    IdleProbe answer;
    // The timer due at 0.5 s was fired.
    bool fired;
  };
  // A live reason such as the dirty flag or running motion answers KeepGoing before timers are
  // touched. Without one, a timer or list fill that has come due gives FrameDue, and one still
  // ahead lets the loop go idle.
  const Case cases[] = {
      {"nothing waits", [](Runtime&) {}, IdleProbe::Idle, false},
      {"a settle deadline", [](Runtime& rt) { rt.frame_state.settle_deadline = 3.0; },
       IdleProbe::KeepGoing, false},
      {"motion runs", [](Runtime& rt) { rt.motion.animating = 1; }, IdleProbe::KeepGoing, false},
      {"a live reason, timers untouched", [](Runtime& rt) { rt.commit.dirty = 1; },
       IdleProbe::KeepGoing, false},
      {"a timer the clock passed since it was last read",
       [](Runtime& rt) {
         // By the stored clock of 0 the timer at 0.5 s is still ahead; only a new reading, about
         // 10 s past the anchor, finds it due. With the stored clock at 1 s it would count as a
         // live reason instead.
         rt.motion.clock_anchor = std::chrono::steady_clock::now() - 10s;
         rt.motion.clock = 0.0;
         rt.timers.deadlines = {0.5};
       },
       IdleProbe::FrameDue, true},
      {"a timer due by the clock as read is a live reason",
       [](Runtime& rt) { rt.timers.deadlines = {0.5}; }, IdleProbe::KeepGoing, false},
      {"a timer asked with no delay", [](Runtime& rt) { rt.pending.timers = {0ns}; },
       IdleProbe::FrameDue, false},
      {"a timer still ahead", [](Runtime& rt) { rt.timers.deadlines = {5.0}; }, IdleProbe::Idle,
       false},
      {"a list fill that is due", [](Runtime& rt) { rt.paint.list_fill_deadline = 0.9; },
       IdleProbe::FrameDue, false},
      {"a list fill still ahead", [](Runtime& rt) { rt.paint.list_fill_deadline = 4.0; },
       IdleProbe::Idle, false},
  };
  for (const Case& c : cases) {
    Held h;
    c.setup(h.rt());
    // Read before the probe, which may empty the list. The 1.0 is the clock Held sets, so the
    // timer at 5.0 and the cases without deadlines skip the check of `fired`.
    const bool had_due = !h.rt().timers.deadlines.empty() && h.rt().timers.deadlines[0] < 1.0;
    EXPECT_EQ(run_on_runtime(h.hooks, idle_probe), c.answer) << c.name;
    if (had_due) {
      EXPECT_EQ(h.rt().timers.deadlines.empty(), c.fired) << c.name;
    }
  }
  Held live;
  live.rt().commit.dirty = 1;
  live.rt().timers.deadlines = {0.5};
  EXPECT_EQ(run_on_runtime(live.hooks, idle_probe), IdleProbe::KeepGoing);
  EXPECT_EQ(live.rt().timers.deadlines, std::vector<double>{0.5}) << "a live reason fires nothing";
}

// An application's poll timer is served by its tick: the loop sleeps on
// when the tick changed nothing, and a frame is due only when it did or a
// list's retry fell due.
TEST(IdleProbe, ATickThatChangesNothingLeavesTheLoopIdle) {
  struct Case {
    const char* name;
    bool tick_changes;
    bool list_retry_due;
    IdleProbe answer;
  };
  const Case cases[] = {
      {"a poll that changes nothing", false, false, IdleProbe::Idle},
      {"a poll that changes the state", true, false, IdleProbe::FrameDue},
      {"a list's retry wake", false, true, IdleProbe::FrameDue},
  };
  for (const Case& c : cases) {
    Held h;
    int ticks = 0;
    h.hooks.on_tick = [&](double, HandlerCx& cx) {
      ++ticks;
      // The tick asks for its next poll, as a polling application would. The request does not
      // become a deadline within the probe, so the list checked below is empty once the due timer
      // has fired.
      cx.timers.push_back(1s);
      return c.tick_changes;
    };
    h.rt().motion.clock_anchor = std::chrono::steady_clock::now() - 10s;
    h.rt().motion.clock = 0.0;
    h.rt().timers.deadlines = {0.5};
    // Due at the same 0.5 s as the timer, it makes a frame due even though the tick answers false.
    if (c.list_retry_due) h.rt().frame_state.list_retry.wake_up = RetryState::WakeUp{1, 0.5};
    EXPECT_EQ(run_on_runtime(h.hooks, idle_probe), c.answer) << c.name;
    EXPECT_EQ(ticks, 1) << c.name;
    EXPECT_TRUE(h.rt().timers.deadlines.empty()) << c.name << ": the due timer fired";
  }
}

TEST(RuntimeCallbacks, FramesRunOnlyForWorkAndAfterTheFirstCommit) {
  Held idle;
  EXPECT_FALSE(run_on_runtime(idle.hooks, loop_turn_frame_step)) << "only the timers ran";
  EXPECT_EQ(idle.hooks.view_calls, 0);

  // The dirty flag alone is not enough for frame_if_needed while nothing has been committed.
  Held uncommitted;
  uncommitted.rt().commit.dirty = 1;
  EXPECT_FALSE(run_on_runtime(uncommitted.hooks, frame_if_needed)) << "nothing committed yet";
  EXPECT_EQ(uncommitted.hooks.view_calls, 0);

  Held pressed;
  queue_input_event(pressed.rt().input.input_queue, input::WindowFocus{true});
  // This is the runtime's first frame. The frame_if_needed calls below depend on its commit,
  // without which the dirty flag would run nothing.
  EXPECT_TRUE(run_on_runtime(pressed.hooks, loop_turn_frame_step)) << "input runs a frame";
  EXPECT_EQ(pressed.hooks.view_calls, 1);
  EXPECT_FALSE(run_on_runtime(pressed.hooks, frame_if_needed)) << "the frame left no work";
  pressed.rt().commit.dirty = 1;
  EXPECT_TRUE(run_on_runtime(pressed.hooks, frame_if_needed));
  EXPECT_EQ(pressed.hooks.view_calls, 2);
}

}  // namespace
}  // namespace tarn
