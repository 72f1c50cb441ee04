#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <variant>

#include "tarn-core/color.h"

namespace tarn {

// The four lanes a channel animates: a scalar, a point, a rectangle by its
// corners (min x, min y, max x, max y) or a colour in premultiplied Oklab.
using MotionValue = std::array<float, 4>;

struct Vec2 {
  float x = 0, y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

// Where a stepped curve jumps, as named by CSS Easing Functions.
enum class StepPosition : std::uint8_t { JumpStart = 0, JumpEnd = 1, JumpNone = 2, JumpBoth = 3 };

struct EasePoint {
  float x = 0, y = 0;
};

struct LinearEase {};
struct CubicBezier {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct Steps {
  StepPosition position = StepPosition::JumpEnd;
  std::uint16_t count = 1;
};
// A piecewise-linear curve over points sorted by x; the list is borrowed and
// must outlive every spec that refers to it.
struct Points {
  std::span<const EasePoint> points;
};

struct Easing {
  std::variant<LinearEase, CubicBezier, Steps, Points> curve;

  // (value, slope) at progress s.
  [[nodiscard]] std::array<float, 2> sample(float s) const;
  // Numbers compare by value, so a NaN never equals anything.
  friend bool operator==(const Easing& a, const Easing& b);
};

inline constexpr CubicBezier kEaseInOut{0.42f, 0.0f, 0.58f, 1.0f};

enum class MotionSpecKind : std::uint32_t { Spring = 0, Eased = 1, Decay = 2, Jump = 3, Cubic = 4 };

// How a lane travels to a new goal. `first` is the duration (Spring, Eased,
// Cubic) or the rate (Decay); `second` is the bounce (Spring) or the end
// velocity (Cubic).
struct MotionSpec {
  MotionSpecKind kind = MotionSpecKind::Jump;
  float first = 0;
  float second = 0;
  Easing easing;

  static MotionSpec spring(float duration, float bounce) {
    return {MotionSpecKind::Spring, duration, bounce, {}};
  }
  // The writers' convention: a 1e-6 s spring without bounce is a jump.
  static MotionSpec spring_or_jump(float duration, float bounce);
  static MotionSpec eased(float duration, Easing easing) {
    return {MotionSpecKind::Eased, duration, 0, easing};
  }
  static MotionSpec decay(float rate) { return {MotionSpecKind::Decay, rate, 0, {}}; }
  static MotionSpec jump() { return {}; }
  static MotionSpec cubic(float duration, float end_velocity) {
    return {MotionSpecKind::Cubic, duration, end_velocity, {}};
  }

  [[nodiscard]] float nominal_duration() const;
  friend bool operator==(const MotionSpec& a, const MotionSpec& b);
};

// Gamma-encoded sRGB to Oklab, decoding the transfer curve first.
[[nodiscard]] std::array<float, 3> srgb_to_oklab(float r, float g, float b);
// Premultiplied Oklab lanes to straight gamma-encoded sRGB with alpha.
[[nodiscard]] std::array<float, 4> premul_oklab_to_srgb(std::span<const float> lanes);

// Linear light to Oklab and back, without a transfer curve.
[[nodiscard]] std::array<float, 3> linear_to_oklab(float r, float g, float b);
[[nodiscard]] std::array<float, 3> oklab_to_linear(float l, float a, float b);
// A linear colour in the motion colour encoding (L·α, a·α, b·α, α).
[[nodiscard]] MotionValue encode_color(Color c);

}  // namespace tarn
