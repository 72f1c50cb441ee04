/*
 * Maps the GPU's copy of the hand-over frame, compares it with the CPU's pixels and prints the
 * result to stderr. All of it, including the blocking wait, happens on a detached thread.
 */
#include "tarn/window/host/drift_count.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

#include "base/thread_name.h"
#include "tarn/render/frame_drift.h"

namespace tarn {

namespace {

void count_drift(const std::shared_ptr<GpuContext>& context, const HandOverReadback& readback,
                 const CpuFrameCopy& cpu) {
  auto mapped = std::make_shared<std::atomic<bool>>(false);
  readback.buffer.map_async(gpu::MapMode::Read, [mapped](gpu::MapStatus status) {
    mapped->store(status == gpu::MapStatus::Success);
  });
  (void)context->device.poll(gpu::PollMode::Wait, std::chrono::seconds(10));
  if (!mapped->load()) return;
  const std::span<std::byte> gpu_bytes = readback.buffer.mapped_range();
  const DriftCounts counts = count_cpu_boot_drift(
      {cpu.pixels, cpu.stride, cpu.width, cpu.height, false},
      {gpu_bytes, readback.bytes_per_row, readback.width, readback.height, false});
  readback.buffer.unmap();
  std::fputs(cpu_boot_drift_line(counts).c_str(), stderr);
}

}  // namespace

void spawn_drift_count(std::shared_ptr<GpuContext> context, HandOverReadback readback,
                       CpuFrameCopy cpu) {
  try {
    // Nobody joins this thread, so it owns all it reads; the shared context keeps the device alive
    // until the wait is over.
    std::thread([context = std::move(context), readback = std::move(readback),
                 cpu = std::move(cpu)] {
      base::set_thread_name("tarn-drift");
      count_drift(context, readback, cpu);
    }).detach();
  } catch (const std::system_error& error) {
    // std::thread throws when no thread can be started. The count is then dropped with a message,
    // and the caller carries on.
    std::fprintf(stderr, "tarn: could not count the hand-over's drift: %s\n", error.what());
  }
}

}  // namespace tarn
