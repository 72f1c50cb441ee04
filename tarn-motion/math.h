#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// The exponential and the sine and cosine every spring evaluation uses. The
// GPU springs shader evaluates the same polynomials, so the CPU and the GPU
// agree on every spring; do not replace them by the C library. Inline, since
// the store's step evaluates them for every moving lane.
namespace tarn::math {

namespace detail {

// Round half away from zero, without a library call; |y| < 2^31.
inline std::int32_t round_away(float y) {
  auto k = static_cast<std::int32_t>(y);
  float frac = y - static_cast<float>(k);
  if (frac >= 0.5f) return k + 1;
  if (frac <= -0.5f) return k - 1;
  return k;
}

// The same in double precision; values beyond 2^52 are whole already.
inline double round_away(double y) {
  if (!(std::fabs(y) < 0x1p52)) return y;
  auto k = static_cast<std::int64_t>(y);
  double frac = y - static_cast<double>(k);
  if (frac >= 0.5) return static_cast<double>(k + 1);
  if (frac <= -0.5) return static_cast<double>(k - 1);
  return static_cast<double>(k);
}

}  // namespace detail

inline float exp(float x) {
  if (x < -87.0f) return 0.0f;
  if (x > 88.0f) return std::numeric_limits<float>::infinity();
  if (std::isnan(x)) return x;
  // Within [-87, 88] k stays in [-126, 127], a normal exponent.
  std::int32_t k = detail::round_away(x * 1.442695f);
  float kf = static_cast<float>(k);
  float r = (x - kf * 0.69314575f) - kf * 1.4286068e-6f;
  float r2 = r * r;
  float p = (1.0f + r) + r2 * ((0.5f + r * 0.16666667f) +
                               r2 * ((0.041666668f + r * 0.008333334f) + r2 * 0.0013888889f));
  float two_k = std::bit_cast<float>(static_cast<std::uint32_t>(k + 127) << 23);
  return p * two_k;
}

inline std::array<float, 2> sin_cos(float theta) {
  double q = detail::round_away(static_cast<double>(theta) * 0.6366197723675814);
  auto r = static_cast<float>(static_cast<double>(theta) - q * 1.5707963267341256 -
                              q * 6.077100506506192e-11);
  float s2 = r * r;
  float c =
      1.0f + s2 * (-0.5f + s2 * (0.041666668f +
                                 s2 * (-0.0013888889f + s2 * (2.4801588e-5f - 2.755732e-7f * s2))));
  float s =
      r +
      r * s2 * (-0.16666667f + s2 * (0.008333334f + s2 * (-0.0001984127f + 2.7557319e-6f * s2)));
  int n = 0;
  if (std::fabs(q) < 0x1p52) {
    n = static_cast<int>(static_cast<std::int64_t>(q) & 3);
  } else if (std::isfinite(q)) {
    double quadrant = std::fmod(q, 4.0);
    n = static_cast<int>(quadrant < 0 ? quadrant + 4.0 : quadrant);
  }
  switch (n) {
    case 0:
      return {c, s};
    case 1:
      return {-s, c};
    case 2:
      return {-c, -s};
    default:
      return {s, -c};
  }
}

}  // namespace tarn::math
