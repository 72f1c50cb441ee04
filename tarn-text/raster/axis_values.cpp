/*
 * Recovers the user-space value behind each normalised 2.14 coordinate. No inverse formula is
 * used: the forward mapping (default normalisation, optional segment map, rounding to 2.14) runs
 * inside two bisections over the axis range, and their results are averaged. The searches rely on
 * that mapping never decreasing as the user value grows.
 */
#include "tarn-text/raster/axis_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/int_math.h"

namespace tarn {
namespace {

constexpr int kBisections = 48;

int32_t to_fixed(float value) {
  return base::saturating_cast<int32_t>(static_cast<double>(value) * 65536.0 + 0.5);
}

// OpenType's default normalisation: default 0, minimum -1, maximum +1.
int64_t default_normalised(const FvarAxis& axis, int64_t v) {
  // The caller has checked that the range is ordered, which std::clamp needs and which keeps both
  // divisors above zero. On an axis 100..400..900, 650 gives 250/500, that is 32768 in 16.16.
  v = std::clamp<int64_t>(v, axis.minimum, axis.maximum);
  if (v < axis.default_value)
    return (v - axis.default_value) * 65536 / (int64_t{axis.default_value} - axis.minimum);
  if (v > axis.default_value)
    return (v - axis.default_value) * 65536 / (int64_t{axis.maximum} - axis.default_value);
  return 0;
}

// The avar segment map, piecewise linear between its pairs, in 16.16.
int64_t apply_segments(const AvarSegmentMap& map, int64_t n) {
  if (map.empty()) return n;
  for (size_t j = 0; j < map.size(); ++j) {
    const int64_t from = int64_t{map[j].from} * 4, to = int64_t{map[j].to} * 4;
    // Stops at the first pair at or above n. With pairs 0→0 and 1→0.5, n = 0.5 gives 0.25; beyond
    // either end the nearest pair's output holds.
    if (n > from) continue;
    if (n == from || j == 0) return to;
    const int64_t from0 = int64_t{map[j - 1].from} * 4, to0 = int64_t{map[j - 1].to} * 4;
    if (from == from0) return to;
    return to0 + (n - from0) * (to - to0) / (from - from0);
  }
  return int64_t{map.back().to} * 4;
}

int32_t normalise(const FvarAxis& axis, const AvarSegmentMap* segments, float m) {
  int64_t n = default_normalised(axis, to_fixed(m));
  if (segments != nullptr) n = apply_segments(*segments, n);
  return static_cast<int32_t>((n + 2) >> 2);
}

// go_up must hold up to some point and fail after it; hi closes in on that point, or stays at the
// top if go_up never fails.
float bisect(float lo, float hi, auto go_up) {
  for (int i = 0; i < kBisections; ++i) {
    const float m = (lo + hi) * 0.5f;
    if (go_up(m))
      lo = m;
    else
      hi = m;
  }
  return hi;
}

uint32_t reading_order_tag(uint32_t tag) {
  const unsigned char chars[4] = {
      static_cast<unsigned char>(tag >> 24), static_cast<unsigned char>(tag >> 16),
      static_cast<unsigned char>(tag >> 8), static_cast<unsigned char>(tag)};
  uint32_t out = 0;
  std::memcpy(&out, chars, sizeof out);
  return out;
}

}  // namespace

std::vector<AxisValue> dwrite_axis_values(std::span<const FvarAxis> axes,
                                          std::span<const int16_t> coords,
                                          const std::vector<AvarSegmentMap>* avar) {
  std::vector<AxisValue> values;
  for (size_t a = 0; a < axes.size(); ++a) {
    const FvarAxis& axis = axes[a];
    const float minimum = static_cast<float>(axis.minimum) / 65536.0f;
    const float maximum = static_cast<float>(axis.maximum) / 65536.0f;
    float value = static_cast<float>(axis.default_value) / 65536.0f;
    const int32_t c = a < coords.size() ? coords[a] : 0;
    // A malformed range has no normalisation to invert.
    const bool ordered = axis.minimum <= axis.default_value && axis.default_value <= axis.maximum;
    if (c != 0 && ordered) {
      const AvarSegmentMap* segments = avar != nullptr && a < avar->size() ? &(*avar)[a] : nullptr;
      auto n = [&](float m) { return normalise(axis, segments, m); };
      // Rounding sends a stretch of values to one coordinate: 500 units over 16384 steps is about
      // 0.03 units each. lower finds where c begins, upper where it ends.
      const float lower = bisect(minimum, maximum, [&](float m) { return n(m) < c; });
      const float upper = bisect(minimum, maximum, [&](float m) { return !(c < n(m)); });
      value = (lower + upper) * 0.5f;
    }
    values.push_back({reading_order_tag(axis.tag), value});
  }
  return values;
}

}  // namespace tarn
