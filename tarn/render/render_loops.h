#pragma once

// Per-record loops of the CPU renderer, the GPU start and the present path.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tarn-core/instance.h"

namespace tarn {

// The length of one row span of the CPU glyph rasteriser.
inline constexpr std::size_t kSpanBufferLength = 2048;

// A row span filled with `value`.
[[nodiscard]] std::vector<Vec4> fill_span_buffer(const Vec4& value);

// The records as a GPU that is still starting can draw them: glyphs get
// params.z 0, images and effect slots become plain rounded boxes.
void warm_up_instances(std::span<const Instance> instances, std::vector<Instance>& out);

// Records drawn as one unit: a single record, or a layer composite with
// everything up to the scope end that closes it.
struct DrawRun {
  std::uint32_t start = 0;  // first record index
  std::uint32_t end = 0;    // one past the last
  PixelBounds bounds;
};

// Record indices [start, end).
struct InstanceRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const InstanceRange&, const InstanceRange&) = default;
};

// The record ranges a tile must draw: the runs whose bounds touch the tile
// with one pixel of slack, and the runs holding one of `always_drawn`
// (sorted), in order; a run at most 16 records after the previous range
// joins it, since drawing a few records more is cheaper than a new range.
[[nodiscard]] std::vector<InstanceRange> tile_instance_ranges(
    const PixelBounds& tile, std::span<const DrawRun> runs,
    std::span<const std::uint32_t> always_drawn);
// One range list per tile.
[[nodiscard]] std::vector<std::vector<InstanceRange>> tile_instance_ranges(
    std::span<const PixelBounds> tiles, std::span<const DrawRun> runs,
    std::span<const std::uint32_t> always_drawn);

}  // namespace tarn
