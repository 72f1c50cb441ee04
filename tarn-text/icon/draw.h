#pragma once

#include <cstdint>
#include <span>

#include "tarn-text/icon/records.h"

namespace tarn::icon {

// Draws one filled (no stroke) or stroked shape's coverage into `scratch`
// (size × size) by the cheapest exact route, then composites it into
// `target` with `opacity`.
void draw_shape(const DrawShape& shape, const Matrix& m, float offset_x, float offset_y,
                uint32_t size, const StrokeStyle* stroke, bool even_odd, float opacity,
                std::span<uint8_t> scratch, std::span<uint8_t> target);

// target = min(255, s + target − ⌊s·target ÷ 255⌋) with s = round(source ×
// opacity), over the shorter of the two buffers.
void composite_coverage(std::span<const uint8_t> source, float opacity, std::span<uint8_t> target);

// min(255, a + b − ⌊a·b ÷ 255⌋).
inline uint8_t coverage_union(uint8_t a, uint8_t b) {
  const uint32_t p = uint32_t{a} * b;
  const uint32_t v = a + b - static_cast<uint32_t>((uint64_t{p} * 0x80808081u) >> 39);
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

}  // namespace tarn::icon
