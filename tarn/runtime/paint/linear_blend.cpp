/*
 * Fits one alpha by least squares: each channel's target comes from blending in encoded space and
 * decoding again, and the weighted sums give the alpha in closed form.
 */
#include "tarn/runtime/paint/linear_blend.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarn {
namespace {

float srgb_encode(float x) {
  return x <= 0.0031308f ? x * 12.92f : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}
float srgb_decode(float x) {
  return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

constexpr std::array<float, 3> kLuminanceWeights = {0.2126f, 0.7152f, 0.0722f};

}  // namespace

Color alpha_for_linear_blend(const Color& c, const Color& g) {
  if (c.a >= 0.999f || c.a <= 0.0f) return c;
  const std::array<float, 3> cs = {c.r, c.g, c.b};
  const std::array<float, 3> gs = {g.r, g.g, g.b};
  float numerator = 0.0f;
  float denominator = 0.0f;
  for (std::size_t i = 0; i < 3; ++i) {
    const float encoded = srgb_encode(cs[i]) * c.a + srgb_encode(gs[i]) * (1.0f - c.a);
    const float target = srgb_decode(encoded);
    const float d = cs[i] - gs[i];
    // Minimising the weighted sum of (g + alpha * d - target)^2 gives alpha as numerator over
    // denominator.
    numerator += kLuminanceWeights[i] * d * (target - gs[i]);
    denominator += kLuminanceWeights[i] * d * d;
  }
  // The denominator is near zero when c and g almost match. The negated test also catches NaN.
  if (!(denominator > 1e-9f)) return c;
  return Color{c.r, c.g, c.b, std::clamp(numerator / denominator, 0.0f, 1.0f)};
}

}  // namespace tarn
