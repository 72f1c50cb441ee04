#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/gpu/objects.h"

// The one way the program lets the GPU finish work: waiting or polling,
// with a lost device as an ordinary outcome.
namespace tarn {

struct GpuPollDone {
  // Zero when no submitted work was left in flight.
  std::uint8_t status = 0;
};
struct GpuPollLost {};
struct GpuPollFailed {
  std::string error;
};
using GpuPollOutcome = std::variant<GpuPollDone, GpuPollLost, GpuPollFailed>;

inline constexpr const char* kWaitTooLong = "the GPU did not finish within 10 s";

// Vulkan has no removal query of its own: a lost device shows as the
// device's error, so this answers false.
bool gpu_device_removed(const gpu::Device& device);

// Wait waits at most 10 s for everything submitted.
GpuPollOutcome poll_gpu_device(const gpu::Device& device, gpu::PollMode mode);

}  // namespace tarn
