#include "tarn/runtime/paint/clip_corners.h"

#include <cmath>

namespace tarn {
namespace {

// A continuous corner reaches this much farther along each edge than its size.
constexpr float kContinuousReach = 1.5286648f;

bool corner_cuts(const std::array<float, 4>& rect, const ClipCorner& corner) {
  const float r = corner.radius;
  const float reach = r >= 0.0f ? r : kContinuousReach * -r;
  const std::array<std::array<float, 2>, 4> points = {{
      {rect[0], rect[1]},
      {rect[2], rect[1]},
      {rect[2], rect[3]},
      {rect[0], rect[3]},
  }};
  for (const auto& [x, y] : points) {
    const float u = (x - corner.ox) * corner.sx;
    const float v = (y - corner.oy) * corner.sy;
    // Written so that a NaN lands inside the region.
    const bool in_region = !(u >= reach) && !(v >= reach);
    if (!in_region) continue;
    if (r <= 0.0f) return true;
    if (!(std::hypot(r - u, r - v) <= r - 1.0f)) return true;
  }
  return false;
}

}  // namespace

bool rounded_clip_cuts(const std::array<float, 4>& rect, std::span<const ClipCorner> corners) {
  for (const ClipCorner& corner : corners)
    if (corner_cuts(rect, corner)) return true;
  return false;
}

}  // namespace tarn
