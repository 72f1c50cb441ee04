#pragma once

// How far two pictures of one frame lie apart: the CPU boot renderer's
// last frame against the GPU's first, counted at the hand-over.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tarn {

// One picture's bytes, four 8-bit channels a pixel in the same order for
// both, rows `stride` bytes apart.
struct DriftPicture {
  std::span<const std::byte> bytes;
  std::uint32_t stride = 0;
};

struct CpuBootDrift {
  std::uint64_t compared = 0;
  std::uint64_t differing = 0;
  std::uint64_t over_two = 0;
  std::uint8_t max = 0;
  bool operator==(const CpuBootDrift&) const = default;
};

// Per pixel of the width x height area, the largest difference of its
// four channels; rows a picture does not hold count as not compared.
[[nodiscard]] CpuBootDrift count_frame_drift(DriftPicture cpu, DriftPicture gpu,
                                             std::uint32_t width, std::uint32_t height);

// "tarn: cpu boot drift: D of N px differ from the GPU's first frame, B by
// more than 2 (max M)" and a line feed.
[[nodiscard]] std::string frame_drift_line(const CpuBootDrift& drift);

// TARN_CPU_BOOT_DRIFT: on for any value but "0", the empty one included;
// read at every call.
[[nodiscard]] bool cpu_boot_drift_enabled();

// Rows of a copy of a frame `width` pixels wide: 4 bytes a pixel, rounded
// up to a multiple of 256.
[[nodiscard]] constexpr std::uint32_t readback_bytes_per_row(std::uint32_t width) {
  return (width + 63) / 64 * 256;
}

}  // namespace tarn
