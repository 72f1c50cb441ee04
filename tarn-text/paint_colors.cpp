/*
 * Turns colours into the small numbers glyph painting looks up, and into hex text.
 * refill_paint_color_tables puts the default colour at entry 0 and span k at entry k, then takes
 * the colour runs from flatten_style_spans, whose span numbers index the same tables. levels_of
 * keeps the latest colour's levels in the tables object, so a colour repeated in a row is not
 * worked out again.
 */
#include "tarn-text/paint_colors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "tarn-core/instance.h"
#include "tarn-text/paragraphs/queries.h"

namespace tarn {

namespace {

// The sRGB-encoded bytes of a colour's three channels.
std::array<int, 3> encoded_bytes(float r, float g, float b) {
  const Vec4 e = srgb_encode_color({r, g, b, 1.0f}, 1.0f, true);
  auto byte = [](float v) {
    return static_cast<int>(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f));
  };
  return {byte(e.x), byte(e.y), byte(e.z)};
}

// Comparing bits lets a NaN channel match itself; 0.0 and -0.0 count as different, which costs
// just a recomputation.
bool same_rgb(const SpanColor& a, const SpanColor& b) {
  return std::bit_cast<uint32_t>(a.r) == std::bit_cast<uint32_t>(b.r) &&
         std::bit_cast<uint32_t>(a.g) == std::bit_cast<uint32_t>(b.g) &&
         std::bit_cast<uint32_t>(a.b) == std::bit_cast<uint32_t>(b.b);
}

// Both levels read red, green and blue alone: the same bits give the same
// levels.
const ColorLevels& levels_of(PaintColorTables& t, const SpanColor& c) {
  if (!t.last_levels || !same_rgb(t.last_levels->color, c))
    t.last_levels = ColorLevels{c, darkening_level(c), luminance_class(c)};
  return *t.last_levels;
}

}  // namespace

uint8_t darkening_level(const SpanColor& c) {
  double y = std::fma(double{c.b}, 0.0722, std::fma(double{c.r}, 0.2126, double{c.g} * 0.7152));
  return static_cast<uint8_t>(std::clamp(std::round(y * 4), 0.0, 4.0));
}

uint8_t luminance_class(const SpanColor& c) {
  const std::array<int, 3> e = encoded_bytes(
      std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f));
  // The weights sum to 256, so white gives 255 * 256 = 65280, and 65280 >> 13 is 7.
  return static_cast<uint8_t>((54 * e[0] + 183 * e[1] + 19 * e[2]) >> 13);
}

void refill_paint_color_tables(PaintColorTables& t, const SpanColor& default_color,
                               std::span<const TextSpan> spans) {
  // Copied by value because levels_of returns a reference into t.last_levels, which the next
  // different colour overwrites.
  const ColorLevels base = levels_of(t, default_color);
  t.darkening_levels.assign(1, base.darkening);
  t.luminance_classes.assign(1, base.luminance);
  for (const TextSpan& s : spans) {
    const ColorLevels levels = s.color ? levels_of(t, *s.color) : base;
    t.darkening_levels.push_back(levels.darkening);
    t.luminance_classes.push_back(levels.luminance);
  }
  t.runs = flatten_style_spans(spans);
}

std::string icon_color_hex(const SpanColor& c) {
  const std::array<int, 3> e = encoded_bytes(c.r, c.g, c.b);
  return fmt::format("#{:02x}{:02x}{:02x}", e[0], e[1], e[2]);
}

}  // namespace tarn
