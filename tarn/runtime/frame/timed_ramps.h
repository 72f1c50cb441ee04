#pragma once

#include <vector>

#include "tarn/runtime/frame_state.h"

namespace tarn {

// The timed ramps follow the motion time from where they were last applied
// up to `now`, which becomes the last applied time.
void apply_ramps(std::vector<TimedRamp>& ramps, double& last_applied, double now);

}  // namespace tarn
