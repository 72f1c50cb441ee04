#pragma once

#include <cstdint>
#include <vector>

namespace tarn {

// Whether new timers wait for a release before they are scheduled.
enum class TimerHold : std::uint32_t { Idle = 0, Held = 1, Skipped = 2 };

// The handlers' timers: their deadlines on the runtime clock, in order.
struct TimerState {
  std::vector<double> deadlines;
  TimerHold hold = TimerHold::Idle;
  // The clock the held timers were scheduled against.
  double held_base_clock = 0.0;
};

}  // namespace tarn
