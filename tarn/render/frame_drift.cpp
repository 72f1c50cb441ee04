#include "tarn/render/frame_drift.h"

#include <fmt/core.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace tarn {

CpuBootDrift count_frame_drift(DriftPicture cpu, DriftPicture gpu, std::uint32_t width,
                               std::uint32_t height) {
  CpuBootDrift drift;
  const std::size_t row_bytes = std::size_t{width} * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t cpu_at = std::size_t{y} * cpu.stride;
    const std::size_t gpu_at = std::size_t{y} * gpu.stride;
    if (cpu_at + row_bytes > cpu.bytes.size() || gpu_at + row_bytes > gpu.bytes.size()) break;
    const std::byte* a = cpu.bytes.data() + cpu_at;
    const std::byte* b = gpu.bytes.data() + gpu_at;
    drift.compared += width;
    if (std::memcmp(a, b, row_bytes) == 0) continue;
    for (std::size_t i = 0; i < row_bytes; i += 4) {
      int largest = 0;
      for (std::size_t c = 0; c < 4; ++c) {
        largest =
            std::max(largest, std::abs(static_cast<int>(a[i + c]) - static_cast<int>(b[i + c])));
      }
      if (largest == 0) continue;
      ++drift.differing;
      if (largest > 2) ++drift.over_two;
      drift.max = std::max(drift.max, static_cast<std::uint8_t>(largest));
    }
  }
  return drift;
}

std::string frame_drift_line(const CpuBootDrift& drift) {
  return fmt::format(
      "tarn: cpu boot drift: {} of {} px differ from the GPU's first frame, {} by more than 2 "
      "(max {})\n",
      drift.differing, drift.compared, drift.over_two, drift.max);
}

bool cpu_boot_drift_enabled() {
  const char* value = std::getenv("TARN_CPU_BOOT_DRIFT");
  return value != nullptr && std::string_view(value) != "0";
}

}  // namespace tarn
