/*
 * Drives a runtime's frames directly and records, from inside the tick, what each step saw. A
 * run_frame call may split into catch-up steps for deadlines that fall in the time it covers,
 * followed by a final step that reaches the target. The tests check where the split falls, how
 * clock and motion time advance, and how waiting input passes through it. The host's entry points
 * are checked too: which work asks for a frame, and how many ticks a host frame then runs.
 * Deadlines, flags and input are placed on the runtime before each call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

// What the tick saw at each frame step: the step's clock, the motion time
// and how many timer deadlines were still waiting.
struct StepSeen {
  double clock = 0.0;
  double motion = 0.0;
  std::size_t timers = 0;
};

// The tick hook captures `this`, so a Driven must stay where it was built. The hooks are made from
// app, which is therefore declared before them.
struct Driven {
  struct App {
  } app;
  std::unique_ptr<Runtime> rt = test::make_runtime();
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  std::vector<StepSeen> steps;
  std::function<void(Runtime&)> on_step;

  Driven() {
    hooks.on_tick = [this](double clock, HandlerCx&) {
      // Recorded before on_step runs, so what that function changes shows up in the next step's
      // record at the earliest.
      steps.push_back({clock, rt->motion.time, rt->timers.deadlines.size()});
      if (on_step) on_step(*rt);
      return false;
    };
  }
};

TEST(RunFrame, CatchUpSteps) {
  struct Case {
    const char* name;
    std::vector<double> timers;
    std::optional<double> settle;
    bool anchored;
    // Seconds by which the clock and the motion time both move before the tick.
    double lead;
    // Further seconds on the clock, which the motion time has not yet covered when the tick runs.
    double tail;
    std::vector<StepSeen> steps;
  };
  // With lead 0.03, tail 0.02 and a timer at 0.02, the first step takes 0.02 of the lead. The last
  // takes the remaining 0.01 and the whole tail, so its tick sees clock 0.05 and motion 0.03. A
  // catch-up step is at least 0.016667 s long, which is why a timer at 0.01 is served at 0.016667,
  // and why a gap of 0.015 in all stays one step.
  const Case cases[] = {
      {"a timer in the gap gets a shortest step of its own",
       {0.01},
       std::nullopt,
       false,
       0.05,
       0.0,
       {{0.016667, 0.016667, 0}, {0.05, 0.05, 0}}},
      {"a timer at the target fires in the one step",
       {0.05},
       std::nullopt,
       false,
       0.05,
       0.0,
       {{0.05, 0.05, 0}}},
      {"a gap shorter than the shortest step never catches up",
       {0.002},
       std::nullopt,
       false,
       0.01,
       0.005,
       {{0.015, 0.01, 0}}},
      // The tail reaches the motion time only in each step's layout and
      // paint, after the tick.
      {"lead 0 leaves motion where it was until the step's tail",
       {0.02},
       std::nullopt,
       false,
       0.0,
       0.05,
       {{0.02, 0.0, 0}, {0.05, 0.02, 0}}},
      {"each timer is served at its own time",
       {0.02, 0.04},
       std::nullopt,
       false,
       0.1,
       0.0,
       {{0.02, 0.02, 1}, {0.04, 0.04, 0}, {0.1, 0.1, 0}}},
      {"the lead is spent before the tail",
       {0.02},
       std::nullopt,
       false,
       0.03,
       0.02,
       {{0.02, 0.02, 0}, {0.05, 0.03, 0}}},
      {"a settle deadline alone catches up like a timer",
       {},
       0.03,
       false,
       0.05,
       0.0,
       {{0.03, 0.03, 0}, {0.05, 0.05, 0}}},
      // The anchor lies ahead, so the clock reads 0 and the timer waits.
      {"the clock anchor never catches up", {0.01}, 0.02, true, 0.05, 0.0, {{0.0, 0.05, 1}}},
  };
  for (const Case& c : cases) {
    Driven d;
    d.rt->timers.deadlines = c.timers;
    d.rt->frame_state.settle_deadline = c.settle;
    if (c.anchored)
      d.rt->motion.clock_anchor = std::chrono::steady_clock::now() + std::chrono::hours(1);
    d.rt->run_frame(d.hooks, c.lead, c.tail);
    // Stops here on a mismatch, since the loop below indexes the recorded steps by the expected
    // count.
    ASSERT_EQ(d.steps.size(), c.steps.size()) << c.name;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      // Tight enough to tell the shortest step of 0.016667 from 1/60, which is about 3.3e-7 less.
      EXPECT_NEAR(d.steps[i].clock, c.steps[i].clock, 1e-9) << c.name << " step " << i;
      EXPECT_NEAR(d.steps[i].motion, c.steps[i].motion, 1e-9) << c.name << " step " << i;
      EXPECT_EQ(d.steps[i].timers, c.steps[i].timers) << c.name << " step " << i;
    }
    // With the anchor ahead the clock stays at 0 and the deadline of 0.02 is not reached. In the
    // other cases it was either served or never set.
    if (!c.anchored) {
      EXPECT_FALSE(d.rt->frame_state.settle_deadline.has_value()) << c.name;
    }
  }
}

// Input that waited for the frame stays out of the catch-up steps and comes
// back after what those steps queued for the next step.
TEST(RunFrame, HeldInputFollowsInputQueuedWhileCatchingUp) {
  Driven d;
  // Falls inside the 0.05 s gap and so forces one catch-up step before the final one.
  d.rt->timers.deadlines = {0.01};
  queue_input_event(d.rt->input.input_queue, input::Press{"held"});
  std::vector<std::vector<std::string>> kinds_at_tick;
  d.on_step = [&](Runtime& rt) {
    std::vector<std::string>& kinds = kinds_at_tick.emplace_back();
    for (const QueuedInput& q : rt.input.input_queue)
      kinds.push_back(std::holds_alternative<input::FileDrop>(q.event) ? "file drop"
                      : std::holds_alternative<input::Press>(q.event)  ? "press"
                                                                       : "other");
    // Only the first tick, the catch-up step's, adds a drop; adding one at each tick would put
    // another into the final step.
    if (kinds_at_tick.size() == 1)
      rt.frame_state.file_drops.push_back(QueuedInput{input::FileDrop{}, std::nullopt, true});
  };
  d.rt->run_frame(d.hooks, 0.05, 0.0);
  // The catch-up tick finds the queue empty although the press is waiting. The final tick finds
  // the drop ahead of the press, which was queued earlier.
  const std::vector<std::vector<std::string>> want = {{}, {"file drop", "press"}};
  EXPECT_EQ(kinds_at_tick, want);
  EXPECT_TRUE(d.rt->input.input_queue.empty()) << "the final step dispatched both";
}

// A frame hands the buffer of the input it dispatched back to the queue,
// so keys queued for later frames fit the capacity the first ones grew,
// also when the input waited out catch-up steps.
TEST(RunFrame, TheInputQueueKeepsItsBufferAcrossFrames) {
  const struct {
    const char* name;
    std::vector<double> deadlines;
  } cases[] = {{"one step", {}}, {"after catch-up steps", {0.01}}};
  for (const auto& c : cases) {
    Driven d;
    d.rt->timers.deadlines = c.deadlines;
    queue_input_event(d.rt->input.input_queue, input::Press{"a"});
    queue_input_event(d.rt->input.input_queue, input::Press{"b"});
    // Taken after both presses, since a push that outgrows the capacity would move the buffer and
    // change the address.
    const QueuedInput* buffer = d.rt->input.input_queue.data();
    d.rt->run_frame(d.hooks, 0.05, 0.0);
    EXPECT_TRUE(d.rt->input.input_queue.empty()) << c.name;
    EXPECT_EQ(d.rt->input.input_queue.data(), buffer) << c.name;
    EXPECT_GE(d.rt->input.input_queue.capacity(), 2u) << c.name;
  }
}

TEST(HostFrame, RunsFramesOnlyForQueuedWork) {
  struct Case {
    const char* name;
    bool queued;
    std::uint8_t file_drop;
    bool tick_changes;
    std::size_t ticks;
    bool result;
  };
  const Case cases[] = {
      // Only timers are due: the timer step's answer is the result.
      {"nothing queued, a changing tick", false, 0, true, 1, true},
      {"nothing queued, a still tick", false, 0, false, 1, false},
      {"queued input, no commit", true, 0, false, 1, false},
      {"queued input and a changing tick commit", true, 0, true, 1, true},
      {"a file drop runs a second frame at once", true, 1, false, 2, false},
  };
  for (const Case& c : cases) {
    Driven d;
    if (c.queued) queue_input_event(d.rt->input.input_queue, input::Press{"a"});
    if (c.file_drop != 0)
      d.rt->frame_state.file_drops.push_back(QueuedInput{input::FileDrop{}, std::nullopt, true});
    // Replaces the hook Driven installed, so that the case chooses the tick's answer. The steps
    // pushed here are empty and serve only as a count.
    d.hooks.on_tick = [&](double, HandlerCx&) {
      d.steps.push_back({});
      return c.tick_changes;
    };
    const double clock_before = d.rt->motion.clock;
    // The result follows what the tick answered, not how many frames ran: the file drop takes two
    // ticks and still gives false.
    EXPECT_EQ(d.rt->host_frame(d.hooks), c.result) << c.name;
    EXPECT_EQ(d.steps.size(), c.ticks) << c.name;
    // A host frame does its work at the current time, so the clock must not move, even over two
    // frames.
    EXPECT_EQ(d.rt->motion.clock, clock_before) << c.name;
  }
}

TEST(HostNeedsFrame, AnyWaitingWork) {
  const std::pair<const char*, std::function<void(Runtime&)>> cases[] = {
      {"the dirty flag", [](Runtime& rt) { rt.commit.dirty = 1; }},
      {"the relayout flag", [](Runtime& rt) { rt.commit.relayout = 1; }},
      {"queued input",
       [](Runtime& rt) {
         queue_input_event(rt.input.input_queue, input::Press{"a"});
       }},
      {"a selection change", [](Runtime& rt) { rt.pending.selection_request = selection_request::Clear{}; }},
      {"a scroll request", [](Runtime& rt) { rt.pending.scroll_requests.emplace_back(); }},
  };
  // A new runtime asks for no frame, so each true below comes from the one thing its case sets.
  EXPECT_FALSE(test::make_runtime()->host_needs_frame());
  for (const auto& [name, make_work] : cases) {
    auto rt = test::make_runtime();
    make_work(*rt);
    EXPECT_TRUE(rt->host_needs_frame()) << name;
  }
}

}  // namespace
}  // namespace tarn
