#include "tarn-text/paint_colors.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "tarn-text/paragraphs/queries.h"

namespace tarn {

namespace {

double srgb_encode(double c) {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

}  // namespace

uint8_t luminance_class(const SpanColor& c) {
  double y = std::fma(double{c.b}, 0.0722, std::fma(double{c.r}, 0.2126, double{c.g} * 0.7152));
  return static_cast<uint8_t>(std::clamp(std::round(y * 4), 0.0, 4.0));
}

uint8_t luma_class(const SpanColor& c) {
  auto byte = [](float v) {
    double e = std::round(srgb_encode(std::clamp(double{v}, 0.0, 1.0)) * 255);
    return e < 0 ? 0u : static_cast<uint32_t>(e);
  };
  return static_cast<uint8_t>((54 * byte(c.r) + 183 * byte(c.g) + 19 * byte(c.b)) >> 13);
}

PaintColorTables paint_color_tables(const SpanColor& default_color,
                                    std::span<const TextSpan> spans) {
  PaintColorTables t;
  t.luminance.push_back(luminance_class(default_color));
  t.luma.push_back(luma_class(default_color));
  for (const TextSpan& s : spans) {
    t.luminance.push_back(s.color ? luminance_class(*s.color) : t.luminance[0]);
    t.luma.push_back(s.color ? luma_class(*s.color) : t.luma[0]);
  }
  t.runs = flatten_style_spans(spans);
  return t;
}

std::string icon_color_hex(const SpanColor& c) {
  auto byte = [](float v) {
    return static_cast<int>(std::clamp(std::round(srgb_encode(v) * 255), 0.0, 255.0));
  };
  return fmt::format("#{:02x}{:02x}{:02x}", byte(c.r), byte(c.g), byte(c.b));
}

}  // namespace tarn
