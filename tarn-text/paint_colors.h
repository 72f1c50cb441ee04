#pragma once

// The colour tables a text's glyph emission reads, and the colour text of
// icon recolouring.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarn-text/style/text_style.h"

namespace tarn {

// The darkening level of a colour: 0..4, in quarter steps of linear
// luminance.
uint8_t darkening_level(const SpanColor& c);
// The luminance class of a colour: 0 (black text) to 7 (white text), the top
// three bits of its gamma-encoded 8-bit luma.
uint8_t luminance_class(const SpanColor& c);

// The two levels of one colour, worked out from its red, green and blue.
struct ColorLevels {
  SpanColor color;
  uint8_t darkening = 0;
  uint8_t luminance = 0;
};

struct PaintColorTables {
  // Entry 0 the default colour, entry k span k.
  std::vector<uint8_t> darkening_levels;
  std::vector<uint8_t> luminance_classes;
  std::vector<StyleRange> runs;  // colour runs, sorted, disjoint
  // The levels of the colour met last: most texts of a frame are drawn in
  // one colour, whose luminance class costs three powers to find.
  std::optional<ColorLevels> last_levels;
};
// The tables of one text written over `tables`, whose storage serves the
// next text: paint sets them for every text it draws.
void refill_paint_color_tables(PaintColorTables& tables, const SpanColor& default_color,
                               std::span<const TextSpan> spans);

// "#rrggbb" of the sRGB-encoded colour; alpha is not part of it.
std::string icon_color_hex(const SpanColor& c);

}  // namespace tarn
