/*
 * Converts between linear and sRGB channel values and builds the blending helpers on top of them.
 * Colours come in and go out linear with straight alpha; the encoded form is used just inside the
 * calculations.
 */
#include "tarn-kit/blend.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarn::kit {

float srgb_encode(float x) {
  return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}

float srgb_decode(float x) {
  return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

Color composite_over(Color top, Color base, bool encoded) {
  const float a = top.a;
  const float out = (1.0f - a) * base.a + a;
  // Nothing is covered when both alphas are 0, and the division by out below would fail.
  if (out <= 0.0f) return Color{};
  const auto channel = [&](float t, float b) {
    if (!encoded) return (b * base.a * (1.0f - a) + t * a) / out;
    return srgb_decode((srgb_encode(b) * base.a * (1.0f - a) + srgb_encode(t) * a) / out);
  };
  return Color{channel(top.r, base.r), channel(top.g, base.g), channel(top.b, base.b), out};
}

Color alpha_over_backdrop(Color c, Color g) {
  const float a = c.a;
  // At either end of the alpha range both ways of blending agree, so there is nothing to correct.
  if (a >= 0.999f || a <= 0.0f) return c;
  constexpr std::array<float, 3> kLuma{0.2126f, 0.7152f, 0.0722f};
  const std::array<float, 3> cs{c.r, c.g, c.b};
  const std::array<float, 3> gs{g.r, g.g, g.b};
  float num = 0.0f;
  float den = 0.0f;
  // One alpha rarely matches all three channels, so this takes the least-squares fit, weighted by
  // luminance.
  for (std::size_t k = 0; k < 3; ++k) {
    const float target = srgb_decode(srgb_encode(cs[k]) * a + srgb_encode(gs[k]) * (1.0f - a));
    num += kLuma[k] * (cs[k] - gs[k]) * (target - gs[k]);
    den += kLuma[k] * (cs[k] - gs[k]) * (cs[k] - gs[k]);
  }
  // A colour nearly equal to its backdrop looks the same at any alpha, and den would be close to
  // zero.
  if (den <= 1e-9f) return c;
  c.a = std::clamp(num / den, 0.0f, 1.0f);
  return c;
}

Color press_over_hover(Color press, float hover_alpha) {
  // Solves 1 - (1 - hover)(1 - p) = press for p: a press of 0.2 over a hover of 0.1 gives 0.1 /
  // 0.9, about 0.11. A nearly opaque hover would divide by almost zero, so the press then stays as
  // it is.
  if (hover_alpha < 0.999f)
    press.a = std::clamp((press.a - hover_alpha) / (1.0f - hover_alpha), 0.0f, 1.0f);
  return press;
}

}  // namespace tarn::kit
