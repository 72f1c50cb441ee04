#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "tarn-motion/value.h"

namespace tarn {

// CSS-style cubic Bézier from (0, 0) to (1, 1): (value, slope) at progress t.
[[nodiscard]] std::array<float, 2> cubic_bezier_ease(float x1, float y1, float x2, float y2,
                                                     float t);
[[nodiscard]] float steps_ease(float t, std::uint16_t count, StepPosition position);
[[nodiscard]] std::array<float, 2> linear_points_ease(float t, std::span<const EasePoint> points);

}  // namespace tarn
