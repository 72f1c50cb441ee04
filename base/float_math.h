#pragma once

#include <cmath>
#include <cstdint>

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

// std::round of a float, bit for bit (halves away from zero, a zero's
// sign kept, NaN and infinities as they are), without the call the C
// library's takes: placing a glyph rounds five times.
[[nodiscard]] inline float round_half_away(float v) {
  // From 2^23 on every float is whole; NaN fails the test too.
  if (!(std::fabs(v) < 8388608.0f)) return v;
  // Truncation is exact here, and so is the fraction it leaves.
  float whole = static_cast<float>(static_cast<std::int32_t>(v));
  if (std::fabs(v - whole) >= 0.5f) whole += std::copysign(1.0f, v);
  return std::copysign(whole, v);
}

}  // namespace base
