#pragma once

// The rectangles under and over a text's glyphs: span backgrounds and
// underlines, strike-through lines and range highlights, device pixels.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tarn-text/paragraphs/queries.h"

namespace tarn {

struct DecorationRect {
  uint32_t outline = 0;  // 1: draw an outline
  SpanColor outline_color;
  float outline_width = 0;
  float x = 0, y = 0, width = 0, height = 0;
  SpanColor fill;
  float radius = 0;
  uint32_t last_byte = 0;  // the last text byte a background covers
};

struct OutlineRange {
  SpanColor color;
  uint32_t start = 0;
  uint32_t end = 0;
  float width = 0;  // logical pixels; 0 or less disables the record
};

struct StrikeRange {
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t flags = 0;  // bit 0: the record carries its own colour
  SpanColor color;
};

struct HighlightRange {
  uint32_t outline = 0;
  SpanColor outline_color;
  float outline_width = 0;  // logical pixels
  SpanColor fill;
  uint32_t start = 0;
  uint32_t end = 0;
  float horizontal_pad = 0, vertical_pad = 0;  // logical pixels
  float radius = 0;                            // logical pixels
};

void build_span_decorations(const textlayout::Layout& layout, std::span<const TextSpan> spans,
                            std::span<const OutlineRange> outlines, float corner_radius,
                            float scale, std::array<float, 2> origin,
                            std::vector<DecorationRect>& out);

void build_strike_rects(const textlayout::Layout& layout, std::span<const TextSpan> spans,
                        std::span<const StrikeRange> strikes, SpanColor default_color,
                        float min_thickness, std::array<float, 2> origin,
                        std::vector<DecorationRect>& out);

void build_highlight_rects(TextRef text, std::span<const HighlightRange> highlights,
                           uint64_t text_length, float scale, std::array<float, 2> origin,
                           float band_top, float band_bottom, std::vector<DecorationRect>& out);

}  // namespace tarn
