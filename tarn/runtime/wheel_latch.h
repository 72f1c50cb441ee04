#pragma once

#include <cstdint>

namespace tarn {

// The runtime's wheel-burst latch: which burst of wheel events is under
// way, so that a burst that began before the window lost activation is not
// continued after.
struct WheelLatch {
  // A new burst starts; `found` tells whether a wheel event is queued, and
  // `burst_id` is its latch id.
  void begin_burst(bool found, std::uint32_t burst_id) {
    active = found;
    burst = found ? burst_id : 0;
    state = 0;
    second_state = 0;
  }

  bool active = false;
  std::uint32_t burst = 0;
  std::uint8_t state = 0;
  std::uint8_t second_state = 0;
};

}  // namespace tarn
