#pragma once

#include <cstdint>

#include "tarn-core/instance.h"

namespace tarn {

// How a value is brought to half precision.
enum class HalfRounding : std::uint8_t { TowardZero = 0, NearestEven = 1 };

// Each value rounded to IEEE binary16 precision and widened back, as the
// GPU's 16-bit float colour targets store it, so CPU frames and layer tiles
// match GPU frames. A magnitude of at least 2^-14 keeps its sign and exponent
// and 10 mantissa bits; a smaller one becomes a multiple of 2^-24. Values
// beyond the half range keep their exponent; NaN stays NaN.
[[nodiscard]] Vec4 raster_span_color(const Vec4& color, HalfRounding rounding);

}  // namespace tarn
