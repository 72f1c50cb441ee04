#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tarn/window/host/gpu_context.h"
#include "tarn/window/host/handover.h"

namespace tarn {

// The CPU's last frame as the drift count reads it: a copy, since the
// window system's side of the bitmap goes on the loop's thread.
struct CpuFrameCopy {
  std::vector<std::byte> pixels;
  std::uint32_t stride = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Counts on the detached thread "tarn-drift" how far the GPU's hand-over
// frame lies from the CPU's and prints the one line; nothing when the copy
// cannot be read within 10 s.
void spawn_drift_count(std::shared_ptr<GpuContext> context, HandOverReadback readback,
                       CpuFrameCopy cpu);

}  // namespace tarn
