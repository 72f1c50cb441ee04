#pragma once

namespace tarn {

struct MotionState;

// The runtime's clock now, in seconds: while an anchor is set, the time
// since it (0 while it lies ahead), else the clock as the last step left it.
[[nodiscard]] double clock_now(const MotionState& motion);

}  // namespace tarn
