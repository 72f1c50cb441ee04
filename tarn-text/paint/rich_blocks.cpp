/*
 * Finds the quote bars, code backgrounds and list markers of a text from its line boxes, then
 * draws them as box records and shaped numbers. The walk is pure geometry: it joins neighbouring
 * lines of a kind into ranges and counts list items, and the painter turns the result into
 * records. Two scales run through it: `scale` goes from logical to device pixels, `element_scale`
 * stretches the finished layout. At an element scale of 1 many edges snap to whole pixels; at
 * others they stay fractional.
 */
#include "tarn-text/paint/rich_blocks.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "platform/textlayout/layout.h"
#include "tarn-text/context.h"
#include "tarn-text/paint/text_records.h"
#include "tarn-text/paragraphs/records.h"

namespace tarn {

namespace {

// A paragraph without an entry gets the default style. The level is capped at 3 because it indexes
// the four list counters.
BlockStyle block_at(std::span<const BlockStyle> blocks, size_t t) {
  BlockStyle b = t < blocks.size() ? blocks[t] : BlockStyle{};
  b.level = std::min<uint8_t>(b.level, 3);
  return b;
}

// Holds the quote and code ranges still growing. The walk closes one before it extends the other,
// so at most one is open and the output runs from top to bottom.
struct Pending {
  std::optional<BlockRange> quote, code;
  std::vector<BlockRange>& out;

  void paint(std::optional<BlockRange>& r) {
    if (r) out.push_back(*r);
    r.reset();
  }
  static void extend(std::optional<BlockRange>& r, BlockKind kind, float start, float end) {
    if (r) {
      r->end = end;
    } else {
      r = BlockRange{kind, start, end};
    }
  }
};

}  // namespace

// One step per level, never below 18 logical pixels. A font size of 14 gives 20.3, rounded to 20,
// so level 1 at scale 2 is indented by 2 * 20 * 2 = 80; a size of 10 falls back to 18.
float marker_indent(uint8_t level, float font_size, float scale) {
  float step = std::max(std::round(font_size * 1.45f), 18.0f);
  return std::round(static_cast<float>(level + 1) * step * scale);
}

std::string marker_number_text(uint32_t number) {
  return fmt::format("{}.", number);
}

RichBlocks walk_rich_text_blocks(const RichBlockInput& in) {
  RichBlocks out;
  Pending pending{std::nullopt, std::nullopt, out.ranges};
  const float z = in.element_scale, s = in.scale;
  // The binary search needs `continuations` in ascending order of paragraph index.
  auto continued = [&](size_t t) {
    return std::binary_search(in.continuations.begin(), in.continuations.end(),
                              static_cast<uint32_t>(t));
  };
  auto marker = [&](BlockStyle b, float baseline, uint32_t number) {
    out.markers.push_back(
        {marker_indent(b.level, in.font_size, s), baseline, b.kind, b.level, number});
  };

  // A text without lines still shows its first block: one line height of quote or code, or a
  // marker on a baseline assumed 0.8 em below the top, numbered 1.
  if (in.lines.empty()) {
    BlockStyle b = block_at(in.blocks, 0);
    float h = (in.line_height > 0 ? in.line_height : automatic_line_height(in.font_size)) * s;
    if (b.kind == BlockKind::BulletItem || b.kind == BlockKind::NumberedItem) {
      marker(b, in.origin_y + 0.8f * in.font_size * s * z, 1);
    } else if (b.kind == BlockKind::Quote || b.kind == BlockKind::CodeBlock) {
      out.ranges.push_back({b.kind, in.origin_y, in.origin_y + h * z});
    }
    return out;
  }

  std::array<uint32_t, 4> counters{};
  size_t t = 0;
  bool first_line = true;
  for (const LineBox& line : in.lines) {
    BlockStyle b = block_at(in.blocks, t);
    float start = in.origin_y + line.top * z, end = in.origin_y + line.bottom * z;
    // Lines of one kind extend the same range across paragraph ends, so the space between two
    // quoted paragraphs is covered as well. A line of any other kind closes it.
    if (b.kind == BlockKind::Quote) {
      pending.paint(pending.code);
      Pending::extend(pending.quote, BlockKind::Quote, start, end);
    } else if (b.kind == BlockKind::CodeBlock) {
      pending.paint(pending.quote);
      Pending::extend(pending.code, BlockKind::CodeBlock, start, end);
    } else {
      pending.paint(pending.code);
      pending.paint(pending.quote);
    }
    if (first_line) {
      bool c = continued(t);
      float baseline = in.origin_y + line.baseline * z;
      if (b.kind == BlockKind::BulletItem) {
        // A bullet resets the numbering at its own level and deeper, a numbered item only at
        // deeper levels. Numbered items at levels 0, 1, 1, 0, 1 thus read 1, 1, 2, 2, 1. A
        // continued paragraph gets no marker and doesn't advance the count, and other blocks clear
        // all counters unless they continue an item.
        std::fill(counters.begin() + b.level, counters.end(), 0);
        if (!c) marker(b, baseline, 0);
      } else if (b.kind == BlockKind::NumberedItem) {
        std::fill(counters.begin() + b.level + 1, counters.end(), 0);
        if (!c) marker(b, baseline, ++counters[b.level]);
      } else if (!c) {
        counters.fill(0);
      }
    }
    // Markers and counters act once a paragraph, on its first line, so `t` moves on only after the
    // line that ends one.
    first_line = line.ends_paragraph != 0;
    if (line.ends_paragraph != 0) ++t;
  }
  // A range that reaches the last line has nothing after it to close it.
  pending.paint(pending.code);
  pending.paint(pending.quote);
  return out;
}

BulletBox bullet_box(const BlockMarker& m, float origin_x, float font_size, float s, float z) {
  // The dot is centred 0.34 em above the baseline, its right edge a gap short of the indent. At
  // scale 2 with font size 16, origin 10, indent 46 and baseline 100, the diameter is 9 and the
  // gap 14, so left is 33 and top is 84.62, rounded to 85.
  if (z == 1) {
    float d = std::max(std::round(4.5f * s), 3.0f);
    float g = std::round(7 * s);
    return {std::round(origin_x + m.indent - g - d),
            std::round(m.baseline - 0.34f * font_size * s - d / 2), d};
  }
  float d = std::max(4.5f * s * z, 3 * z);
  return {origin_x + (m.indent - std::round(7 * s)) * z - d,
          m.baseline - 0.34f * font_size * s * z - d / 2, d};
}

namespace {

// Draws the walked blocks of one text: ranges first, then markers.
class BlockPainter {
 public:
  explicit BlockPainter(const RichTextBlocksPaint& in)
      : in_(in),
        s_(in.scale),
        z_(in.element_scale),
        at_rest_(in.element_scale == 1),
        fade_(pack_clip_fade(in.fade, in.clip)) {}

  void paint_code_background(const BlockRange& r) const {
    float v = at_rest_ ? std::round(2 * s_) : 2 * s_ * z_;
    Vec4 rect{in_.content_left + in_.subpixel_x, r.start - v + in_.subpixel_y, code_width(),
              r.end - r.start + 2 * v};
    push_box(rect, 6 * s_ * z_, in_.colors.code_background);
  }

  void paint_quote_bar(const BlockRange& r) const {
    float v = 0, w = 0, x = 0;
    if (at_rest_) {
      v = std::round(2 * s_);
      w = std::max(std::round(3 * s_), 2.0f);
      x = std::round(in_.origin_x + 2 * s_) + in_.subpixel_x;
    } else {
      v = 2 * s_ * z_;
      w = std::max(2 * z_, 3 * s_ * z_);
      x = in_.origin_x + 2 * s_ * z_ + in_.subpixel_x;
    }
    // The bar is inset by `v` at both ends but keeps a minimum height, so a very short range still
    // shows one. A radius of half the width rounds its ends fully.
    float height = std::max(r.end - r.start - 2 * v, 4 * s_ * z_);
    push_box({x, r.start + v + in_.subpixel_y, w, height}, w / 2, in_.colors.quote_bar);
  }

  void paint_bullet(const BlockMarker& m, const SpanColor& color) const {
    BulletBox b = bullet_box(m, in_.origin_x, in_.style.font_size, s_, z_);
    if (at_rest_) {
      b.left += in_.subpixel_x;
      b.top += in_.subpixel_y;
    }
    SpanColor fill = color;
    // Level 0 is a full dot, level 1 a fainter one, and deeper levels are squares with slightly
    // rounded corners.
    if (m.level == 1) fill.a *= 0.65f;
    float radius = m.level <= 1 ? b.diameter / 2 : s_ * z_;
    push_box({b.left, b.top, b.diameter, b.diameter}, radius, fill);
  }

  void paint_number(const BlockMarker& m, const SpanColor& color) const {
    std::string text = marker_number_text(m.number);
    ShapeRequest request;
    request.text = text;
    request.style = in_.style;
    request.scale = s_;
    request.no_wrap = true;
    TextLayout number = in_.context.shape(request);
    float ascent = number->lines.empty() ? 0.8f * in_.style.font_size * s_
                                         : number->lines.front().metrics.baseline;
    float gap = std::round(5 * s_);
    // The number is aligned right: its width is taken off so that it ends a fixed gap before the
    // indent, and "9." and "10." end at the same x.
    float x = in_.origin_x + (m.indent - gap - number->width) * z_;
    float y = m.baseline - ascent * z_;
    if (at_rest_) {
      x = std::round(x);
      y = std::round(y);
    }
    float emit_x = in_.markers_at_origin ? 0 : x, emit_y = in_.markers_at_origin ? 0 : y;
    GlyphPaint paint{color, prepared(color), in_.clip, in_.fade, std::nullopt};
    // The glyphs are emitted at `glyph_scale`, so the mapping makes up the rest: an element scale
    // of 1.5 over a glyph scale of 1 gives 1.5. It also moves glyphs emitted at the origin to
    // their real place, and is left out when it would change nothing.
    float factor = z_ / in_.glyph_scale;
    if (factor != 1 || emit_x != x || emit_y != y)
      paint.mapping = QuadMapping{emit_x, emit_y, x, y, factor};
    TextPaintTarget target{in_.display_list, in_.context, in_.images, in_.quads};
    // The offsets are state of the shared context, so they go back to 0 once the number is
    // painted; otherwise later text would be shifted too.
    in_.context.glyph_offset_x = in_.subpixel_x;
    in_.context.glyph_offset_y = in_.subpixel_y;
    paint_layout_glyphs(target, *number, emit_x, emit_y, in_.glyph_scale, paint);
    in_.context.glyph_offset_x = 0;
    in_.context.glyph_offset_y = 0;
  }

  // The explicit marker colour, else the text colour at alpha 0.68.
  [[nodiscard]] SpanColor marker_color() const {
    if (in_.colors.marker) return *in_.colors.marker;
    SpanColor c = in_.text_color;
    c.a = 0.68f;
    return c;
  }

 private:
  // At least 40 × s, the text's width and the content box; an unknown
  // (NaN) width counts for nothing.
  [[nodiscard]] float code_width() const {
    float layout_width = 0;
    if (in_.text.list != nullptr) {
      layout_width = in_.text.list->max_width[(in_.text.list->wrap & 1) != 0 ? 0 : 1];
    } else if (in_.text.layout != nullptr) {
      layout_width = in_.text.layout->width;
    }
    float width = 40 * s_ * z_;
    for (float w : {layout_width * z_, in_.content_right - in_.content_left})
      if (!std::isnan(w)) width = std::max(width, w);
    return width;
  }

  [[nodiscard]] Vec4 prepared(const SpanColor& c) const {
    return prepared_span_fill(c, in_.opacity, in_.srgb_blend);
  }

  void push_box(const Vec4& rect, float radius, const SpanColor& color) const {
    in_.display_list.push_back(box_record(rect, radius, prepared(color), in_.clip, fade_));
  }

  // Held by reference, so the input must outlive the painter.
  const RichTextBlocksPaint& in_;
  float s_, z_;
  bool at_rest_;
  UVec4 fade_;
};

}  // namespace

void paint_rich_text_blocks(const RichTextBlocksPaint& in) {
  float s = in.scale;
  // This height is already scaled, while the walk below takes the style's unscaled line height and
  // applies the scale itself.
  float line_height = style_line_height(in.style) * s;
  std::vector<LineBox> lines = paragraphs_line_boxes(in.text, line_height);
  RichBlocks blocks =
      walk_rich_text_blocks({lines, in.blocks, in.continuations, in.style.font_size,
                             in.style.line_height, in.origin_y, s, in.element_scale});
  BlockPainter painter(in);
  for (const BlockRange& range : blocks.ranges) {
    // The walk puts only code and quote ranges in this list, so the other branch is a quote.
    if (range.kind == BlockKind::CodeBlock) {
      painter.paint_code_background(range);
    } else {
      painter.paint_quote_bar(range);
    }
  }
  if (blocks.markers.empty()) return;
  SpanColor color = painter.marker_color();
  for (const BlockMarker& marker : blocks.markers) {
    if (marker.kind == BlockKind::BulletItem) {
      painter.paint_bullet(marker, color);
    } else {
      painter.paint_number(marker, color);
    }
  }
}

BlockColors block_colors(const TextColors& colors) {
  // The marker colour is left empty, which makes the painter derive it from the text colour.
  return BlockColors{std::nullopt, colors.colors[TextColors::kCodeBackground],
                     colors.colors[TextColors::kQuoteBar]};
}

}  // namespace tarn
