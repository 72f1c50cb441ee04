/*
 * Keeps the sorted list of deadlines, runs the application's tick and names what keeps the frame
 * loop awake. Delays gather in the pending context until a scheduling step takes them out, adds a
 * base time and files them in the list. During a hold that base is the clock at which the hold
 * began, so waiting does not push timers back. Firing reads the clock, drops the deadlines that
 * have passed and then ticks.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/motion/motion_clock.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

// IEEE 754 totalOrder as an integer key: equal keys are equal bits.
std::int64_t total_order_key(double value) {
  const auto bits = std::bit_cast<std::int64_t>(value);
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

bool total_order_less(double a, double b) {
  return total_order_key(a) < total_order_key(b);
}

double delay_seconds(std::chrono::nanoseconds delay) {
  const std::int64_t count = std::max<std::int64_t>(delay.count(), 0);
  // Whole seconds are split off so that they stay exact in a long delay: 1'500'000'000 ns gives
  // 0.5 + 1.
  const auto whole = static_cast<std::uint64_t>(count / 1'000'000'000);
  const auto nanos = static_cast<std::uint32_t>(count % 1'000'000'000);
  return static_cast<double>(nanos) / 1e9 + static_cast<double>(whole);
}

}  // namespace

void Runtime::schedule_timers(std::vector<double>& deadlines, double base,
                              std::vector<std::chrono::nanoseconds> delays) {
  for (std::chrono::nanoseconds delay : delays) {
    const double deadline = delay_seconds(delay) + base;
    const auto at = std::ranges::lower_bound(deadlines, deadline, total_order_less);
    // An equal deadline is kept once: with 3.0 in the list, a 2 s delay from base 1.0 adds
    // nothing.
    if (at != deadlines.end() && total_order_key(*at) == total_order_key(deadline)) continue;
    deadlines.insert(at, deadline);
  }
}

double Runtime::now() const {
  return clock_now(motion);
}

bool Runtime::fire_due_timers(AppHooks& hooks) {
  timers.hold = TimerHold::Idle;
  motion.clock = clock_now(motion);
  // New delays go in before the due ones are removed, so a zero delay lands on the clock itself
  // and is dropped as due in this same step.
  schedule_timers(timers.deadlines, motion.clock, std::exchange(pending.timers, {}));
  // NaN deadlines sort past every number and never fall due.
  const auto due_end = std::ranges::partition_point(
      timers.deadlines, [this](double d) { return !std::isnan(d) && d <= motion.clock; });
  timers.deadlines.erase(timers.deadlines.begin(), due_end);
  // Due deadlines are removed even when the application wants no tick.
  if (!hooks.wants_tick()) return false;

  HandlerCx cx = new_handler_cx();
  const bool changed = hooks.tick(motion.clock, cx);
  if (changed) {
    commit.dirty = 1;
    pending.changed_state = 1;
  }
  bool needs = needs_frame(cx, true);
  answer_element_queries(element_query_records(*this), hooks, cx);
  apply_requests(hooks, cx);
  // Has to read the context before the absorb below moves it away.
  needs = needs || changed || cx.holds_pending_lists();
  pending.absorb(std::move(cx));
  return needs;
}

bool Runtime::step_timers(AppHooks& hooks) {
  const double t = now();
  // Held with nothing due: a hold begun at 5.0 and a 0.5 s delay give 5.5 even when this runs at
  // 5.2, and no tick happens.
  if (timers.hold == TimerHold::Held &&
      (timers.deadlines.empty() || t < timers.deadlines.front())) {
    timers.hold = TimerHold::Idle;
    schedule_timers(timers.deadlines, timers.held_base_clock, std::exchange(pending.timers, {}));
    return commit.dirty != 0 || pending.holds_pending_lists();
  }
  const bool needs = fire_due_timers(hooks);
  // Delays that the tick has just asked for count from the tick's own clock.
  schedule_timers(timers.deadlines, motion.clock, std::exchange(pending.timers, {}));
  return needs;
}

void Runtime::hold_or_schedule_timers(bool hold) {
  if (hold) {
    timers.hold = TimerHold::Held;
    timers.held_base_clock = motion.clock;
    return;
  }
  schedule_timers(timers.deadlines, motion.clock, std::exchange(pending.timers, {}));
}

void Runtime::release_held_timers() {
  if (timers.hold != TimerHold::Held) return;
  timers.hold = TimerHold::Idle;
  schedule_timers(timers.deadlines, timers.held_base_clock, std::exchange(pending.timers, {}));
}

std::optional<std::string_view> Runtime::live_reason() const {
  // The first match wins, so the order of the tests sets which reason is named when several hold.
  if (commit.dirty != 0 || pending.holds_pending_lists() || commit.relayout != 0 ||
      !input.input_queue.empty()) {
    return "a commit or input";
  }
  if (commit.window_frame_flag != 0 || window.window_frame) return "a settle or window frame";
  const bool pointer_busy = std::ranges::any_of(pointer.records,
                                                [](const PointerRecord& r) {
                                                  return r.state != PointerMotionState::Settled;
                                                }) ||
                            (pointer.deadline && *pointer.deadline > motion.clock + 1e-6) ||
                            !pointer.drag_end_list.empty() || pointer.pending_drag_end.has_value();
  if (pointer_busy) return "pointer work";
  if (pointer.file_drop != 0) return "files";
  const bool live = wake.live_kind == LiveKind::Always ||
                    (wake.live_kind == LiveKind::Second && wake.live_second != 0) ||
                    ((wake.live_kind == LiveKind::Second || wake.live_kind == LiveKind::WakeByte) &&
                     wake.slot.flags() == 1);
  if (live) return "a live value";
  if (wake.live_kind == LiveKind::Always) return std::nullopt;
  if (window.native_surfaces > 0) return "a native surface";
  // A tick at 8.0 that asks for a zero delay leaves a deadline of 8.0 in the list, already reached
  // at that same clock.
  if (!timers.deadlines.empty() && motion.clock >= timers.deadlines.front()) {
    return "a poll that steps every frame";
  }
  return std::nullopt;
}

}  // namespace tarn
