/*
 * Answers the motion time in seconds: the stored clock without an anchor, otherwise the time
 * elapsed since it.
 */
#include "tarn/runtime/motion/motion_clock.h"

#include <chrono>

#include "tarn/runtime/motion/motion_state.h"

namespace tarn {

double clock_now(const MotionState& motion) {
  if (!motion.clock_anchor) return motion.clock;
  const Instant now =
      motion.clock_source ? motion.clock_source() : std::chrono::steady_clock::now();
  const auto elapsed = now - *motion.clock_anchor;
  // A source reading earlier than the anchor gives 0, not negative time.
  if (elapsed.count() < 0) return 0.0;
  return std::chrono::duration<double>(elapsed).count();
}

}  // namespace tarn
