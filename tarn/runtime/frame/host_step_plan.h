#pragma once

#include <cstdint>
#include <vector>

namespace tarn {

// What a step of a window host's turn does. The plan fixes four actions;
// the host defines those of the others (`Own*`, by their numbers).
enum class HostStepCode : std::uint8_t {
  Own0 = 0,
  Own1 = 1,
  Own2 = 2,
  CreateWindow = 3,  // when the host has none
  Uncloak = 4,       // and update the frame timing; argument 1 adds a host action
  Own5 = 5,
  Own6 = 6,
  NotifyApp = 7,       // the argument is handed on
  ScheduleTimers = 8,  // the runtime's
  Own9 = 9,
  Own10 = 10,
  Own11 = 11,
  Own12 = 12,
};

// One step of a window host's turn.
struct HostStep {
  HostStepCode code = HostStepCode::Own0;
  std::uint8_t arg = 0;

  friend bool operator==(const HostStep&, const HostStep&) = default;
};

// The low byte of `flags` is the window mode (2: no window yet; 3: a
// window; 0 or 1: a window in its start-up phase), bit 8 the host's
// readiness.
[[nodiscard]] std::vector<HostStep> host_step_plan(std::uint8_t turn, std::uint16_t flags);

}  // namespace tarn
