/*
 * Adds rate times elapsed motion time to active ramps; an inactive ramp never catches up the time
 * it missed.
 */
#include "tarn/runtime/frame/timed_ramps.h"

namespace tarn {

void apply_ramps(std::vector<TimedRamp>& ramps, double& last_applied, double now) {
  const double d = now - last_applied;
  for (TimedRamp& ramp : ramps) {
    if (ramp.active && ramp.rate != 0.0f) ramp.value += static_cast<double>(ramp.rate) * d;
  }
  last_applied = now;
}

}  // namespace tarn
