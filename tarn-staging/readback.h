#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gpu/objects.h"

namespace tarn {

// A readback buffer a texture copy filled: rows padded to the copy pitch.
struct ReadbackRows {
  gpu::Buffer buffer;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_texel = 4;
  std::uint32_t padded_bytes_per_row = 0;
};

// Tight rows out of a buffer mapped for reading (asked for and polled
// until done); nothing when the buffer is not mapped. Unmaps the buffer.
std::optional<std::vector<std::uint8_t>> read_back_rows(const ReadbackRows& rows);

}  // namespace tarn
