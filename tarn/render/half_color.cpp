#include "tarn/render/half_color.h"

#include <bit>
#include <cmath>

namespace tarn {
namespace {

constexpr float kSmallestNormalHalf = 0x1p-14f;
constexpr uint32_t kDroppedMantissa = 0x1FFFu;  // the 13 bits a half has no room for

float half_precision(float v, HalfRounding rounding) {
  if (std::isnan(v)) return v;
  if (std::fabs(v) >= kSmallestNormalHalf) {
    uint32_t bits = std::bit_cast<uint32_t>(v);
    if (rounding == HalfRounding::NearestEven) bits += 0x0FFFu + ((bits >> 13) & 1u);
    return std::bit_cast<float>(bits & ~kDroppedMantissa);
  }
  const float steps = v * 0x1p24f;
  return (rounding == HalfRounding::NearestEven ? std::nearbyint(steps) : std::trunc(steps)) *
         0x1p-24f;
}

}  // namespace

Vec4 raster_span_color(const Vec4& color, HalfRounding rounding) {
  return {half_precision(color.x, rounding), half_precision(color.y, rounding),
          half_precision(color.z, rounding), half_precision(color.w, rounding)};
}

}  // namespace tarn
