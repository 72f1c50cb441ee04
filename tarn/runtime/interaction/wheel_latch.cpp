#include "tarn/runtime/interaction/wheel_latch.h"

#include <utility>

namespace tarn {

void WheelLatch::restart(bool old_event_queued) {
  previous_id = id;
  previous_target = old_event_queued ? std::move(target) : WheelTarget{};
  target = WheelToNothing{};
  id = ++counter;
  state = State::PhaseLess;
  last_notch.gliding = WheelNotch::kNone;
}

WheelTarget& WheelLatch::target_of(std::uint32_t latch_id) {
  if (latch_id == id) return target;
  if (latch_id != previous_id) {
    previous_id = latch_id;
    previous_target = WheelToNothing{};
  }
  return previous_target;
}

}  // namespace tarn
