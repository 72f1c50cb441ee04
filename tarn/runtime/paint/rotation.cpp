/*
 * Computes axis-aligned bounds of turned rectangles, either by turning all four corners about a
 * free pivot or, about the centre, directly from the extents.
 */
#include "tarn/runtime/paint/rotation.h"

#include <array>
#include <cmath>
#include <limits>

namespace tarn {

Vec4 rotated_rect_bounds(const Vec4& edges, float angle, Point pivot) {
  const float sin = std::sin(angle);
  const float cos = std::cos(angle);
  const std::array<Point, 4> corners{Point{edges.x, edges.y}, Point{edges.z, edges.y},
                                     Point{edges.x, edges.w}, Point{edges.z, edges.w}};
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Starts inside out so that the first finite corner replaces every edge.
  Vec4 bounds{kInf, kInf, -kInf, -kInf};
  for (const Point& c : corners) {
    const float dx = c.x - pivot.x;
    const float dy = c.y - pivot.y;
    const float x = pivot.x + dx * cos - dy * sin;
    const float y = pivot.y + dx * sin + dy * cos;
    // fmin and fmax return the other operand when one is NaN.
    bounds = {std::fmin(bounds.x, x), std::fmin(bounds.y, y), std::fmax(bounds.z, x),
              std::fmax(bounds.w, y)};
  }
  return bounds;
}

Vec4 rotated_rect_bounds_centered(const Vec4& rect, float angle) {
  const float cos = std::fabs(std::cos(angle));
  const float sin = std::fabs(std::sin(angle));
  // Absolute sine and cosine keep the extents positive in every quadrant. A 40 by 20 rectangle at
  // the origin, given a quarter turn, becomes 20 by 40 with bounds of about (10, -10, 30, 30).
  const float width = rect.z * cos + rect.w * sin;
  const float height = rect.w * cos + rect.z * sin;
  const float x = rect.x + (rect.z - width) / 2;
  const float y = rect.y + (rect.w - height) / 2;
  return {x, y, x + width, y + height};
}

}  // namespace tarn
