#pragma once

// How far two pictures of one frame lie apart: the CPU boot renderer's
// last frame against the GPU's first, counted at the hand-over.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tarn {

// One picture's bytes, four a pixel, rows `stride` bytes apart.
struct DriftImage {
  std::span<const std::byte> pixels;
  std::uint32_t stride = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // False: blue, green, red, alpha; true: red, green, blue, alpha.
  bool rgba_order = false;
};

struct DriftCounts {
  std::uint64_t total = 0;
  std::uint64_t differing = 0;
  std::uint64_t over_two = 0;
  std::uint8_t largest = 0;
  bool operator==(const DriftCounts&) const = default;
};

// Over the overlap of the two, per pixel the largest difference of its
// four channels; rows an image does not hold are not compared.
[[nodiscard]] DriftCounts count_cpu_boot_drift(const DriftImage& first, const DriftImage& second);

// "tarn: cpu boot drift: D of N px differ from the GPU's first frame, B by
// more than 2 (max M)" and a line feed.
[[nodiscard]] std::string cpu_boot_drift_line(const DriftCounts& counts);

// TARN_CPU_BOOT_DRIFT: on for any value but "0", the empty one included;
// read at every call.
[[nodiscard]] bool cpu_boot_drift_enabled();

// Rows of a copy of a frame `width` pixels wide: 4 bytes a pixel, rounded
// up to a multiple of 256.
[[nodiscard]] constexpr std::uint32_t readback_bytes_per_row(std::uint32_t width) {
  return (width + 63) / 64 * 256;
}

}  // namespace tarn
