#pragma once

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"

namespace tarn {

// Angles are radians; on a y-down screen a positive angle turns clockwise:
// x' = px + (x - px) cos a - (y - py) sin a,
// y' = py + (x - px) sin a + (y - py) cos a.

// The bounds (left, top, right, bottom) of `edges` (left, top, right,
// bottom) turned by `angle` about `pivot`; a NaN corner coordinate is
// skipped.
[[nodiscard]] Vec4 rotated_rect_bounds(const Vec4& edges, float angle, Point pivot);

// The bounds (left, top, right, bottom) of `rect` (x, y, width, height)
// turned by `angle` about its centre.
[[nodiscard]] Vec4 rotated_rect_bounds_centered(const Vec4& rect, float angle);

}  // namespace tarn
