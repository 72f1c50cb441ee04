#pragma once

// The vector arithmetic of the uber shader on premultiplied colours, written
// out per component in the shader's operation order so that CPU pixels match
// the GPU's.

#include "tarn-core/instance.h"

namespace tarn {

[[nodiscard]] constexpr Vec4 add(const Vec4& a, const Vec4& b) {
  return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

[[nodiscard]] constexpr Vec4 scale(const Vec4& c, float k) {
  return Vec4{c.x * k, c.y * k, c.z * k, c.w * k};
}

// WGSL's mix: a × (1 − t) + b × t.
[[nodiscard]] constexpr float mix(float a, float b, float t) {
  return a * (1.0f - t) + b * t;
}

[[nodiscard]] constexpr Vec4 mix(const Vec4& a, const Vec4& b, float t) {
  return Vec4{mix(a.x, b.x, t), mix(a.y, b.y, t), mix(a.z, b.z, t), mix(a.w, b.w, t)};
}

}  // namespace tarn
