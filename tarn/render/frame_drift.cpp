#include "tarn/render/frame_drift.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace tarn {

namespace {

// Red, green, blue and alpha of the pixel at `at`.
std::array<int, 4> channels(const DriftImage& image, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<int>(image.pixels[at + i]); };
  return image.rgba_order ? std::array{byte(0), byte(1), byte(2), byte(3)}
                          : std::array{byte(2), byte(1), byte(0), byte(3)};
}

bool holds_row(const DriftImage& image, std::uint32_t y, std::uint32_t width) {
  return std::size_t{y} * image.stride + std::size_t{width} * 4 <= image.pixels.size();
}

}  // namespace

DriftCounts count_cpu_boot_drift(const DriftImage& first, const DriftImage& second) {
  const std::uint32_t width = std::min(first.width, second.width);
  const std::uint32_t height = std::min(first.height, second.height);
  const bool same_order = first.rgba_order == second.rgba_order;
  DriftCounts counts;
  for (std::uint32_t y = 0; y < height; ++y) {
    if (!holds_row(first, y, width) || !holds_row(second, y, width)) break;
    counts.total += width;
    const std::size_t a = std::size_t{y} * first.stride;
    const std::size_t b = std::size_t{y} * second.stride;
    if (same_order &&
        std::memcmp(first.pixels.data() + a, second.pixels.data() + b, std::size_t{width} * 4) == 0)
      continue;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::array<int, 4> p = channels(first, a + std::size_t{x} * 4);
      const std::array<int, 4> q = channels(second, b + std::size_t{x} * 4);
      int d = 0;
      for (std::size_t c = 0; c < 4; ++c)
        d = std::max(d, std::abs(p[c] - q[c]));
      if (d == 0) continue;
      ++counts.differing;
      if (d > 2) ++counts.over_two;
      counts.largest = std::max(counts.largest, static_cast<std::uint8_t>(d));
    }
  }
  return counts;
}

std::string cpu_boot_drift_line(const DriftCounts& counts) {
  return fmt::format(
      "tarn: cpu boot drift: {} of {} px differ from the GPU's first frame, {} by more than 2 "
      "(max {})\n",
      counts.differing, counts.total, counts.over_two, counts.largest);
}

bool cpu_boot_drift_enabled() {
  const char* value = std::getenv("TARN_CPU_BOOT_DRIFT");
  return value != nullptr && std::string_view(value) != "0";
}

}  // namespace tarn
