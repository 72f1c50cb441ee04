#pragma once

// The colour tables a text's glyph emission reads, and the colour text of
// icon recolouring.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tarn-text/style/text_style.h"

namespace tarn {

// Five classes in quarter steps of linear luminance.
uint8_t luminance_class(const SpanColor& c);
// Eight classes of gamma-encoded luma.
uint8_t luma_class(const SpanColor& c);

struct PaintColorTables {
  std::vector<uint8_t> luminance;  // entry 0 the default colour, entry k span k
  std::vector<uint8_t> luma;
  std::vector<StyleRange> runs;  // colour runs, sorted, disjoint
};
PaintColorTables paint_color_tables(const SpanColor& default_color,
                                    std::span<const TextSpan> spans);

// "#rrggbb" of the sRGB-encoded colour; alpha is not part of it.
std::string icon_color_hex(const SpanColor& c);

}  // namespace tarn
