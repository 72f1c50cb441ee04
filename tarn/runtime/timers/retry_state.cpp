/*
 * Decides whether to keep counting frames, sleep until a deadline or stop. A check from Idle
 * starts a count; once it runs out, missing rows schedule a wake-up, and its firing starts the
 * next count. Getting below the best earlier number of missing rows resets the retries.
 */
#include "tarn/runtime/timers/retry_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarn {

RetryState::Result RetryState::step(const Input& input) {
  if (const auto* fired = std::get_if<TimerFired>(&input)) return timer_fired(*fired);
  if (const auto* c = std::get_if<Check>(&input)) return check(*c);
  phase = Phase::Idle;
  wake_up.reset();
  return Idle{};
}

RetryState::Result RetryState::timer_fired(const TimerFired& fired) {
  if (phase != Phase::RetryScheduled) {
    wake_up.reset();
    return Idle{};
  }
  // A superseded timer or an early one changes nothing, so the pending wake-up stays.
  if (fired.generation != generation || deadline > fired.now) return Idle{};
  phase = Phase::CountingFrames;
  frame_count = 1;
  best_missing = saved_best_missing;
  wake_up.reset();
  return Frames{};
}

RetryState::Result RetryState::start_counting() {
  phase = Phase::CountingFrames;
  frame_count = 1;
  // The maximum lets the first evaluated check reset retries left from an earlier wait.
  best_missing = std::numeric_limits<std::uint64_t>::max();
  wake_up.reset();
  return Frames{};
}

RetryState::Result RetryState::check(const Check& c) {
  if (c.restart || phase == Phase::Idle) return start_counting();
  if (phase == Phase::RetryScheduled) return Idle{};
  if (phase == Phase::GaveUp) {
    wake_up.reset();
    return Idle{};
  }
  if (frame_count < std::numeric_limits<std::uint16_t>::max()) ++frame_count;
  if (frame_count <= kCountedFrames) {
    wake_up.reset();
    return Frames{};
  }
  if (c.missing == 0) {
    phase = Phase::Idle;
    wake_up.reset();
    return Idle{};
  }
  if (c.missing < best_missing) retries = 0;
  if (retries >= kMaxRetries) {
    phase = Phase::GaveUp;
    wake_up.reset();
    return Idle{};
  }
  generation = ++generation_counter;
  phase = Phase::RetryScheduled;
  saved_best_missing = std::min(c.missing, best_missing);
  // With retries at 0, 1 and 2 the delays are 0.05, 0.1 and 0.2.
  deadline = c.now + 0.05 * std::ldexp(1.0, retries);
  ++retries;
  wake_up = WakeUp{generation, deadline};
  return WakeAt{deadline};
}

}  // namespace tarn
