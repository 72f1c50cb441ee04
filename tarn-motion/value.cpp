/*
 * Implements equality for easings and motion specs, their nominal duration, and the colour
 * conversions behind animated colours. Colours go from gamma-encoded sRGB through linear light to
 * Oklab and back; the lanes that are animated are premultiplied by alpha, so the way out divides
 * by alpha before converting.
 */
#include "tarn-motion/value.h"

#include <algorithm>
#include <cmath>

#include "base/fatal.h"
#include "tarn-core/instance.h"

namespace tarn {

namespace {

// Negative input takes the linear piece, so the power never sees a negative base.
float srgb_decode(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

void require_four(std::span<const float> lanes) {
  if (lanes.size() < 4) base::fatal("colour values need four lanes");
}

// Compares the points themselves, so two separate lists with the same contents are equal.
bool points_equal(std::span<const EasePoint> a, std::span<const EasePoint> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i].x == b[i].x && a[i].y == b[i].y)) return false;
  }
  return true;
}

}  // namespace

bool operator==(const Easing& a, const Easing& b) {
  // Once the alternatives match, the std::get calls below can't throw. Two linear curves have
  // nothing more to compare and reach the final return.
  if (a.curve.index() != b.curve.index()) return false;
  if (auto* ca = std::get_if<CubicBezier>(&a.curve)) {
    auto& cb = std::get<CubicBezier>(b.curve);
    return ca->x1 == cb.x1 && ca->y1 == cb.y1 && ca->x2 == cb.x2 && ca->y2 == cb.y2;
  }
  if (auto* sa = std::get_if<Steps>(&a.curve)) {
    auto& sb = std::get<Steps>(b.curve);
    return sa->position == sb.position && sa->count == sb.count;
  }
  if (auto* pa = std::get_if<Points>(&a.curve)) {
    return points_equal(pa->points, std::get<Points>(b.curve).points);
  }
  return true;
}

MotionSpec MotionSpec::spring_or_jump(float duration, float bounce) {
  // Both comparisons are exact: a duration of 2e-6 or any bounce still makes a spring.
  if (duration == 1e-6f && bounce == 0.0f) return jump();
  return spring(duration, bounce);
}

float MotionSpec::nominal_duration() const {
  switch (kind) {
    case MotionSpecKind::Spring:
    case MotionSpecKind::Eased:
    case MotionSpecKind::Cubic:
      return first;
    case MotionSpecKind::Decay:
      // A decay has no fixed end, so the inverse of its rate stands for its length: a rate of 2
      // gives 0.5 s. The floor of 0.001 limits the result to about 1000 s for zero or negative
      // rates.
      return 1.0f / std::fmax(first, 0.001f);
    case MotionSpecKind::Jump:
      return 0.0f;
  }
  return 0.0f;
}

// Only the fields that the kind uses count; two decays with different `second` values are equal.
bool operator==(const MotionSpec& a, const MotionSpec& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case MotionSpecKind::Spring:
    case MotionSpecKind::Cubic:
      return a.first == b.first && a.second == b.second;
    case MotionSpecKind::Eased:
      return a.first == b.first && a.easing == b.easing;
    case MotionSpecKind::Decay:
      return a.first == b.first;
    case MotionSpecKind::Jump:
      return true;
  }
  return false;
}

std::array<float, 3> linear_to_oklab(float r, float g, float b) {
  // cbrt accepts the negative sums that colours outside the sRGB gamut can produce, where std::pow
  // would give NaN. White (1, 1, 1) yields about 1 for all three, hence L = 1 and a = b = 0.
  float l = std::cbrt(0.41222146f * r + 0.53633255f * g + 0.051445995f * b);
  float m = std::cbrt(0.2119035f * r + 0.6806995f * g + 0.10739696f * b);
  float s = std::cbrt(0.08830246f * r + 0.28171885f * g + 0.6299787f * b);
  return {0.21045426f * l + 0.7936178f * m - 0.004072047f * s,
          1.9779985f * l - 2.4285922f * m + 0.4505937f * s,
          0.025904037f * l + 0.78277177f * m - 0.80867577f * s};
}

std::array<float, 3> oklab_to_linear(float L, float a, float b) {
  float l = L + 0.39633778f * a + 0.21580376f * b;
  float m = L - 0.105561346f * a - 0.06385417f * b;
  float s = L - 0.08948418f * a - 1.2914855f * b;
  // Cubing undoes the cube root and keeps the sign. The result isn't clamped and may leave 0 to 1.
  l = l * l * l;
  m = m * m * m;
  s = s * s * s;
  return {4.0767417f * l - 3.3077116f * m + 0.23096994f * s,
          -1.268438f * l + 2.6097574f * m - 0.34131938f * s,
          -0.0041960864f * l - 0.7034186f * m + 1.7076147f * s};
}

std::array<float, 3> srgb_to_oklab(float r, float g, float b) {
  return linear_to_oklab(srgb_decode(r), srgb_decode(g), srgb_decode(b));
}

std::array<float, 4> premul_oklab_to_srgb(std::span<const float> lanes) {
  require_four(lanes);
  float alpha = lanes[3];
  if (alpha <= 1e-6f) return {0, 0, 0, 0};
  auto rgb = oklab_to_linear(lanes[0] / alpha, lanes[1] / alpha, lanes[2] / alpha);
  // Clamped in linear light, before encoding. Encoding then runs with an alpha of 1, because the
  // real alpha is returned separately, capped at 1.
  for (float& c : rgb)
    c = std::clamp(c, 0.0f, 1.0f);
  const Vec4 encoded = srgb_encode_color({rgb[0], rgb[1], rgb[2], 1.0f}, 1.0f, true);
  return {encoded.x, encoded.y, encoded.z, std::fmin(alpha, 1.0f)};
}

// Expects linear components and straight alpha. Pure red has L of about 0.628, so at alpha 0.5 its
// first lane is 0.314; at alpha 0 all lanes are 0.
MotionValue encode_color(Color c) {
  auto lab = linear_to_oklab(c.r, c.g, c.b);
  return {lab[0] * c.a, lab[1] * c.a, lab[2] * c.a, c.a};
}

}  // namespace tarn
