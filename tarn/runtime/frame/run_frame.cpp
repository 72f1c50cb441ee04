#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "tarn/runtime/input/frame_due.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

// The shortest catch-up step: a 60 Hz frame, written as the constant the
// catch-up schedule is defined by rather than 1/60.
constexpr double kCatchUpStep = 0.016667;

// The smaller of the two, taking the other when one is not a number.
double min_or_other(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

// A catch-up step ends at the next deadline, but never sooner than the
// shortest step; a deadline that is not a number does not count.
double step_end(double clock, double deadline) {
  const double shortest = clock + kCatchUpStep;
  if (std::isnan(deadline)) return shortest;
  return std::max(shortest, deadline);
}

}  // namespace

bool Runtime::run_frame(AppHooks& hooks, double lead, double tail) {
  if (motion.clock_anchor) return frame_step(hooks, lead + tail, lead, tail);
  const double target = motion.clock + lead + tail;
  double lead_left = lead;
  const std::optional<double> first = next_frame_deadline();
  if (first && target > step_end(motion.clock, *first)) {
    std::vector<QueuedInput> held = std::exchange(input.input_queue, {});
    lead_left = run_catch_up_steps(hooks, target, lead_left);
    if (input.input_queue.empty())
      input.input_queue = std::move(held);
    else
      input.input_queue.insert(input.input_queue.end(), std::make_move_iterator(held.begin()),
                               std::make_move_iterator(held.end()));
  }
  const double remaining = target - motion.clock;
  const double lead_part = min_or_other(lead_left, remaining);
  return frame_step(hooks, remaining, lead_part, remaining - lead_part);
}

// One step per deadline inside the gap, so timers and settling are served
// at their own times; each step is at least the shortest step long, which
// bounds their number. Answers the lead not yet spent.
double Runtime::run_catch_up_steps(AppHooks& hooks, double target, double lead_left) {
  for (std::optional<double> deadline = next_frame_deadline(); deadline;
       deadline = next_frame_deadline()) {
    const double end = step_end(motion.clock, *deadline);
    if (!(target > end)) break;
    const double length = end - motion.clock;
    const double lead_part = min_or_other(lead_left, length);
    frame_step(hooks, length, lead_part, length - lead_part);
    lead_left -= lead_part;
  }
  return lead_left;
}

bool Runtime::host_frame(AppHooks& hooks) {
  if (input.input_queue.empty() && pointer.drag_end_list.empty() &&
      frame_state.file_drops.empty() && !pointer.state.hover_styling_due)
    return step_timers(hooks);
  const std::uint64_t generation = commit.generation;
  run_frame(hooks, 0.0, 0.0);
  // The first frame moved the dropped files into the input queue.
  if (pointer.file_drop != 0) run_frame(hooks, 0.0, 0.0);
  return commit.generation != generation;
}

bool Runtime::host_needs_frame() const {
  return frame_due(commit, pending, input) || pointer.state.hover_styling_due ||
         !frame_state.file_drops.empty();
}

}  // namespace tarn
