#pragma once

#include <cstdint>
#include <vector>

namespace tarn {

// One step of a window host's turn: 3 create the window, 4 uncloak and
// update the frame timing, 7 notify the application, 8 schedule the
// timers; the host defines the other codes.
struct HostStep {
  std::uint8_t code = 0;
  std::uint8_t arg = 0;

  friend bool operator==(const HostStep&, const HostStep&) = default;
};

// The low byte of `flags` is the window mode (2: no window yet; 3: a
// window; 0 or 1: a window in its start-up phase), bit 8 the host's
// readiness.
[[nodiscard]] std::vector<HostStep> host_step_plan(std::uint8_t turn, std::uint16_t flags);

}  // namespace tarn
