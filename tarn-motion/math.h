#pragma once

#include <array>

// The exponential and the sine and cosine every spring evaluation uses. The
// GPU springs shader evaluates the same polynomials, so the CPU and the GPU
// agree on every spring bit for bit; do not replace them by the C library.
namespace tarn::math {

// e^x; below -87 exactly 0, above 88 +infinity.
[[nodiscard]] float exp(float x);
// (cos θ, sin θ).
[[nodiscard]] std::array<float, 2> sin_cos(float theta);

}  // namespace tarn::math
