#pragma once

// Which pyramid a backdrop blur record needs in a frame: one plan that
// both renderers follow, so the first CPU frames blur as the GPU does.

#include <array>
#include <cstdint>
#include <optional>

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"

namespace tarn {

struct BackdropPlan {
  // x0, y0, x1, y1 in frame pixels: the record's rect widened by the blur's
  // reach and cut to the frame.
  Vec4 region;
  // The coarsest pyramid level used, 1 to 6.
  std::uint32_t levels = 0;
  // The region's corner taken down to the coarsest texel's grid.
  Point origin;
  // The window at half resolution, in level 0 texels.
  std::uint32_t width = 0, height = 0;
  // The share of the coarsest level against the one below it.
  float crossfade = 0;
};

// None when the widened rect misses the frame.
[[nodiscard]] std::optional<BackdropPlan> plan_backdrop_blur(const Instance& record,
                                                             std::uint32_t width,
                                                             std::uint32_t height);

// Per axis, the half-resolution window from `origin` past the region's far
// edge, in steps of 64 texels and at least 64.
[[nodiscard]] std::array<std::uint32_t, 2> backdrop_window_extent(const Vec4& region,
                                                                  const Point& origin);

}  // namespace tarn
