#pragma once

#include <array>
#include <span>

namespace tarn {

// One corner of a rounded clip: its point, the axis signs that make its
// coordinates grow inwards, and its radius (negative: a continuous corner
// of that size; 0: square).
struct ClipCorner {
  float ox = 0.0f;
  float oy = 0.0f;
  float sx = 1.0f;
  float sy = 1.0f;
  float radius = 0.0f;
};

// Whether the clip's rounded corners cut into the rectangle (x0, y0, x1,
// y1), so that it must be drawn clipped. A NaN coordinate counts as cut.
[[nodiscard]] bool rounded_clip_cuts(const std::array<float, 4>& rect,
                                     std::span<const ClipCorner> corners);

}  // namespace tarn
