#pragma once

namespace base {

// The point a fraction t of the way from a to b, in this operation order: the
// painted positions and the pixel snapping depend on its rounding.
[[nodiscard]] constexpr float lerp(float a, float b, float t) {
  return a + t * (b - a);
}

// v held to [0, 1]; NaN gives 0, so that a broken opacity or coverage paints
// nothing instead of spreading through a colour.
[[nodiscard]] constexpr float clamp01(float v) {
  if (v != v || v < 0.0f) return 0.0f;
  if (1.0f < v) return 1.0f;
  return v;
}

}  // namespace base
