/*
 * Polls the GPU device and sorts the result into done, lost or failed, where any error but a
 * timeout counts as a lost device.
 */
#include "tarn-staging/device_poll.h"

#include <chrono>

namespace tarn {

bool gpu_device_removed(const gpu::Device&) {
  return false;
}

GpuPollOutcome poll_gpu_device(const gpu::Device& device, gpu::PollMode mode) {
  if (gpu_device_removed(device) || device.is_lost()) return GpuPollLost{};
  // This limit is also written out in kWaitTooLong; change both together.
  auto polled = device.poll(mode, std::chrono::seconds(10));
  if (polled) return GpuPollDone{static_cast<std::uint8_t>(*polled)};
  if (polled.error() == gpu::PollFailure::TimedOut) return GpuPollFailed{kWaitTooLong};
  return GpuPollLost{};
}

}  // namespace tarn
