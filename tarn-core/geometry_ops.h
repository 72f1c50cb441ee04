#pragma once

// Operations on the core geometry records that paint, the renderers and the
// icon and outline code share.

#include "base/float_math.h"
#include "tarn-core/instance.h"
#include "tarn-core/shape.h"

namespace tarn {

// The point a fraction t of the way from a to b.
[[nodiscard]] constexpr Point lerp(Point a, Point b, float t) {
  return Point{base::lerp(a.x, b.x, t), base::lerp(a.y, b.y, t)};
}

// The overlap of two edge rectangles (left, top, right, bottom), as std::max
// and std::min give it: a NaN edge of `b` leaves `a`'s. An empty overlap has a
// right or bottom edge before its left or top.
[[nodiscard]] constexpr Vec4 intersect(const Vec4& a, const Vec4& b) {
  return Vec4{a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y, b.z < a.z ? b.z : a.z,
              b.w < a.w ? b.w : a.w};
}

// The pixels two bounds share; the empty bounds when they share none.
[[nodiscard]] inline PixelBounds intersect(const PixelBounds& a, const PixelBounds& b) {
  const PixelBounds r{a.x0 < b.x0 ? b.x0 : a.x0, a.y0 < b.y0 ? b.y0 : a.y0,
                      b.x1 < a.x1 ? b.x1 : a.x1, b.y1 < a.y1 ? b.y1 : a.y1};
  return r.empty() ? PixelBounds{} : r;
}

}  // namespace tarn
