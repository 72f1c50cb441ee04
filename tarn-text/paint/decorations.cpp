/*
 * Walks the lines and runs of a shaped layout and appends rectangles to the caller's list, leaving
 * what is already there in place. Span decorations find their span through the brush number in a
 * run's style. Strikes and highlights start from byte ranges instead, ask for selection rectangles
 * and match these back to lines to reach baselines and run metrics. Background pieces that meet on
 * a line are merged, so a range split over several runs keeps one shape. Pads, radii and outline
 * widths arrive in logical pixels and are multiplied by `scale` before use.
 */
#include "tarn-text/paint/decorations.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/textlayout/queries.h"

namespace tarn {

namespace {

using textlayout::Layout;
using textlayout::Line;
using textlayout::LineItem;
using textlayout::Run;

bool same_color(const SpanColor& a, const SpanColor& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A glyph run of a line in visual order with its x.
struct PlacedRun {
  const Run* run;
  float x;
  float advance;
};

// Items of another kind than Run are skipped, so an empty result means a line without glyphs. The
// pointers lead into `layout.runs` and hold only while the layout lives unchanged.
std::vector<PlacedRun> line_runs(const Layout& layout, const Line& line) {
  std::vector<PlacedRun> runs;
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    const LineItem& item = layout.line_items[i];
    if (item.kind == LineItem::Kind::Run)
      runs.push_back({&layout.runs[item.index], line.offset + line.indent + item.x, item.advance});
  }
  return runs;
}

// A face without a cap height is taken to have one of 0.7 em, so 14 for a font size of 20.
float cap_height(const Run& run) {
  return run.metrics.cap_height.value_or(0.7f * run.font_size);
}

// A box of a range on one line.
struct LineBoxOf {
  double x0, y0, x1, y1;
  uint32_t line;
};

std::vector<LineBoxOf> range_boxes(const Layout& layout, uint64_t start, uint64_t end) {
  std::vector<LineBoxOf> out;
  for (const textlayout::Rect& r : textlayout::selection_rects(layout, static_cast<uint32_t>(start),
                                                               static_cast<uint32_t>(end))) {
    // The line count stands for "no line found", and users of the box must test for it before they
    // index. A rectangle belongs to the line whose top equals its y0 exactly; if two lines share a
    // top, the later one wins.
    uint32_t line = static_cast<uint32_t>(layout.lines.size());
    for (uint32_t i = 0; i < layout.lines.size(); ++i) {
      if (layout.lines[i].metrics.top == r.y0) line = i;
    }
    out.push_back({r.x0, r.y0, r.x1, r.y1, line});
  }
  return out;
}

struct Background {
  float h_pad, v_pad, radius;
  uint32_t outline;
  SpanColor outline_color;
  float outline_width;
  SpanColor fill;
  uint32_t last_byte;
};

// One rectangle per box, hugging the glyph runs of the range on its line.
void range_background_rects(const Layout& layout, std::span<const LineBoxOf> boxes, uint64_t start,
                            uint64_t end, std::array<float, 2> origin, const Background& bg,
                            std::optional<std::pair<float, float>> fallback,
                            std::vector<DecorationRect>& out) {
  // Set only after a push in this call, so a merge can't reach into a rectangle of an earlier
  // range.
  std::optional<uint32_t> previous_line;
  for (const LineBoxOf& box : boxes) {
    if (box.x1 - box.x0 <= 0) continue;
    float top = static_cast<float>(std::round(box.y0 + origin[1]));
    float bottom = static_cast<float>(std::round(box.y1 + origin[1]));
    if (box.line < layout.lines.size()) {
      const Line& line = layout.lines[box.line];
      float ascent = 0, descent = 0;
      bool any = false;
      for (const PlacedRun& pr : line_runs(layout, line)) {
        const textlayout::Range t = pr.run->text;
        // The first test is the overlap of half-open ranges. The second serves an empty range,
        // which overlaps nothing and so takes the metrics of a run that ends right at it.
        if ((t.start < end && start < t.end) || (start == end && t.end == start)) {
          ascent = std::max(ascent, pr.run->metrics.ascent);
          descent = std::max(descent, std::fabs(pr.run->metrics.descent));
          any = true;
        }
      }
      if (!any && fallback) {
        std::tie(ascent, descent) = *fallback;
        any = true;
      }
      // With metrics at hand the rectangle follows the tallest ascent and descent around the
      // baseline plus the vertical pad. Without them the rounded edges of the selection box stay,
      // and no pad is added.
      if (any) {
        float baseline = line.metrics.baseline + origin[1];
        top = std::round(baseline - ascent - bg.v_pad);
        bottom = std::round(baseline + descent + bg.v_pad);
      }
    }
    float x = static_cast<float>(box.x0) + origin[0] - bg.h_pad;
    float width = static_cast<float>(box.x1 - box.x0) + 2 * bg.h_pad;
    float height = std::max(bottom - top, 0.0f);
    // Both edges carry a pad, so the difference less two pads is the overlap of the unpadded
    // boxes. With a pad of 4, a box from 10 to 50 is stored as x 6, width 48; the next, 50 to 70,
    // has x 46, and 54 - 46 - 8 = 0 merges them. The new width is 46 + 28 - 6 = 68, which ends at
    // 74, the second box's edge plus its pad.
    if (previous_line == box.line && !out.empty() &&
        std::fabs(out.back().x + out.back().width - x - 2 * bg.h_pad) < 1) {
      DecorationRect& last = out.back();
      last.width = x + width - last.x;
      if (height > last.height) {
        last.y = top;
        last.height = height;
      }
      continue;
    }
    out.push_back({bg.outline, bg.outline_color, bg.outline_width, x, top, width, height, bg.fill,
                   bg.radius, bg.last_byte});
    previous_line = box.line;
  }
}

}  // namespace

void build_span_decorations(const Layout& layout, std::span<const TextSpan> spans,
                            std::span<const OutlineRange> outlines, float corner_radius,
                            float scale, std::array<float, 2> origin,
                            std::vector<DecorationRect>& out) {
  bool any = std::any_of(spans.begin(), spans.end(),
                         [](const TextSpan& s) { return s.background || s.underline; });
  if (!any) return;
  // A brush is a 1-based position in this list, so the filter and the order here must agree with
  // those used when the brushes were given out.
  std::vector<const TextSpan*> relevant;
  for (const TextSpan& s : spans) {
    if (s.relevant()) relevant.push_back(&s);
  }
  for (const Line& line : layout.lines) {
    std::vector<PlacedRun> runs = line_runs(layout, line);
    // The right edge of the line's rightmost run, less a small tolerance, tells inner run ends
    // from the line's end when underlines are rounded. A line without runs keeps the huge negative
    // value, which nothing then reads.
    float line_end = -1e30f;
    for (const PlacedRun& pr : runs)
      line_end = std::max(line_end, pr.x + pr.advance);
    line_end -= 0.01f;
    // An index rather than a pointer, as later pushes may move the vector's storage. It starts
    // empty on each line, so backgrounds don't merge across lines.
    std::optional<size_t> last_background;
    float baseline = line.metrics.baseline + origin[1];
    for (const PlacedRun& pr : runs) {
      // The low 15 bits hold the span number and the top bit is dropped: 0x8003 gives 3, which is
      // `relevant[2]`. Zero means no span, and a number past the list is ignored.
      uint16_t brush = layout.styles[pr.run->style].brush & 0x7fff;
      if (brush == 0 || brush > relevant.size()) continue;
      const TextSpan& s = *relevant[brush - 1];
      if (s.background) {
        DecorationRect rect;
        // Searched from the back, so the last enabled outline that overlaps the span wins. The
        // test uses the whole span, not the run, which gives all runs of a span the same outline
        // and lets them merge.
        for (size_t i = outlines.size(); i > 0; --i) {
          const OutlineRange& o = outlines[i - 1];
          if (o.width > 0 && o.start < s.end && s.start < o.end) {
            rect.outline = 1;
            rect.outline_color = o.color;
            rect.outline_width = o.width * scale;
            break;
          }
        }
        float top = 0, bottom = 0;
        if (s.monospace) {
          top = std::round(baseline) - std::round(pr.run->metrics.ascent);
          bottom = std::round(baseline) + std::round(std::fabs(pr.run->metrics.descent));
        } else {
          // The box is 1.9 cap heights tall around the baseline. With a cap height of 14 and a
          // baseline at 100 it goes from 81.1 to 107.7, rounded to 81 and 108.
          float c = cap_height(*pr.run);
          top = std::round(baseline - 1.35f * c);
          bottom = std::round(baseline + 0.55f * c);
        }
        float p = s.background_padding * scale;
        float left = std::round(pr.x + origin[0] - p),
              right = std::round(pr.x + origin[0] + pr.advance + p);
        // Signed arithmetic keeps an end of 0 from wrapping round to a huge byte index; it gives 0
        // instead.
        auto last_byte = static_cast<uint32_t>(
            std::max<int64_t>(int64_t{std::min(s.end, pr.run->text.end)} - 1, 0));
        float radius = corner_radius * scale;
        if (last_background) {
          DecorationRect& prev = out[*last_background];
          // Merging needs equal paint, vertical overlap and edges that meet. `left + 2 * p` is
          // where the previous right edge would lie if the runs touched; 1.5 pixels of slack
          // absorb the rounding of both edges.
          bool same = same_color(prev.fill, s.background->color) && prev.outline == rect.outline &&
                      same_color(prev.outline_color, rect.outline_color) &&
                      prev.outline_width == rect.outline_width &&
                      std::fabs(prev.radius - radius) <= 0.001f && prev.y < bottom &&
                      top < prev.y + prev.height &&
                      std::fabs(prev.x + prev.width - (left + 2 * p)) <= 1.5f;
          if (same) {
            prev.width = right - prev.x;
            if (bottom - top > prev.height) {
              prev.y = top;
              prev.height = bottom - top;
            }
            prev.last_byte = std::max(prev.last_byte, last_byte);
            continue;
          }
        }
        rect.x = left;
        rect.y = top;
        rect.width = right - left;
        rect.height = bottom - top;
        rect.fill = s.background->color;
        rect.radius = radius;
        rect.last_byte = last_byte;
        out.push_back(rect);
        last_background = out.size() - 1;
      }
      if (s.underline && s.underline->color.a > 0) {
        float r = pr.x + pr.advance;
        // An inner end is rounded before the origin is added, just as `u.x` treats a run's start.
        // A run that begins where this one ends thus starts its underline on the same pixel, with
        // no gap or overlap.
        if (r < line_end) r = std::round(r);
        DecorationRect u;
        u.x = std::round(std::round(pr.x) + origin[0]);
        u.width = std::round(r + origin[0]) - u.x;
        u.y = std::round(baseline + 2 * scale);
        u.height = std::max(scale, 1.0f);
        u.fill = s.underline->color;
        out.push_back(u);
      }
    }
  }
}

void build_strike_rects(const Layout& layout, std::span<const TextSpan> spans,
                        std::span<const StrikeRange> strikes, SpanColor default_color,
                        float min_thickness, std::array<float, 2> origin,
                        std::vector<DecorationRect>& out) {
  for (const StrikeRange& strike : strikes) {
    if (strike.start >= strike.end) continue;
    SpanColor color = default_color;
    if ((strike.flags & 1) != 0) {
      color = strike.color;
    } else {
      // The first coloured span that contains the whole strike gives the colour. A span covering
      // only part of it doesn't count, and then the default colour stays.
      for (const TextSpan& s : spans) {
        if (s.color && s.start <= strike.start && strike.end <= s.end) {
          color = *s.color;
          break;
        }
      }
    }
    for (const LineBoxOf& box : range_boxes(layout, strike.start, strike.end)) {
      if (box.x1 - box.x0 <= 0 || box.line >= layout.lines.size()) continue;
      const Line& line = layout.lines[box.line];
      std::vector<PlacedRun> runs = line_runs(layout, line);
      // These values serve a line without glyph runs. Otherwise the metrics of the line's first
      // run apply to every strike on it, whichever run is struck, and an offset of 0 is replaced
      // by 0.32 of the ascent. The thickness is a whole number of at least 1.
      float offset = 0.25f * (line.metrics.bottom - line.metrics.top);
      float thickness = std::max(std::round(min_thickness), 1.0f);
      if (!runs.empty()) {
        const textlayout::RunMetrics& m = runs.front().run->metrics;
        offset = m.strikethrough_offset != 0 ? m.strikethrough_offset : 0.32f * m.ascent;
        thickness = std::max(std::round(std::max(min_thickness, m.strikethrough_size)), 1.0f);
      }
      DecorationRect rect;
      rect.x = static_cast<float>(box.x0) + origin[0];
      rect.y = std::round(line.metrics.baseline + origin[1] - offset);
      rect.width = static_cast<float>(box.x1 - box.x0);
      rect.height = thickness;
      rect.fill = color;
      out.push_back(rect);
    }
  }
}

void build_highlight_rects(TextRef text, std::span<const HighlightRange> highlights,
                           uint64_t text_length, float scale, std::array<float, 2> origin,
                           float band_top, float band_bottom, std::vector<DecorationRect>& out) {
  for (const HighlightRange& h : highlights) {
    // The end is cut to the text first, so a highlight that starts at or past the text's end is
    // dropped. One with no visible fill still counts if it has an outline.
    uint64_t end = std::min<uint64_t>(h.end, text_length);
    if (h.start >= end || (h.fill.a <= 0 && h.outline == 0)) continue;
    Background bg{h.horizontal_pad * scale, h.vertical_pad * scale,  h.radius * scale, h.outline,
                  h.outline_color,          h.outline_width * scale, h.fill,           0};
    if (text.list == nullptr) {
      std::vector<LineBoxOf> boxes = range_boxes(*text.layout, h.start, end);
      range_background_rects(*text.layout, boxes, h.start, end, origin, bg, std::nullopt, out);
      continue;
    }
    const ParagraphList& list = *text.list;
    const std::vector<Paragraph>& ps = list.paragraphs;
    // The binary search needs the paragraphs ordered by `end`. Both bounds are inclusive, so a
    // paragraph that merely touches the range is looked at too.
    auto first = std::partition_point(ps.begin(), ps.end(),
                                      [&](const Paragraph& p) { return p.end < h.start; });
    for (auto it = first; it != ps.end() && it->start <= end; ++it) {
      // The band is compared with paragraph tops before `origin` is added, so it must be given in
      // the text's own frame.
      if (it->top > band_bottom || it->top + it->height < band_top) continue;
      auto i = static_cast<size_t>(it - ps.begin());
      ParagraphView v{&it->marks,
                      it->start,
                      it->end,
                      i,
                      it->layout.get(),
                      it->top,
                      it->height,
                      it->direction,
                      it->laid_out,
                      list.spans_ordered,
                      false};
      std::optional<std::pair<uint64_t, uint64_t>> range = display_range(v, h.start, end);
      std::vector<LineBoxOf> boxes;
      const Layout& layout = *it->layout;
      // The selection geometry of the paragraph, break box included, back
      // in the paragraph's frame.
      for (const SelectionRect& r : paragraph_selection_rects(list, i, h.start, end)) {
        uint32_t line = static_cast<uint32_t>(layout.lines.size());
        for (uint32_t k = 0; k < layout.lines.size(); ++k) {
          // The rectangles here are placed in the whole text, so the paragraph's top is added to
          // the line's top before the exact comparison, which is made in float.
          if (layout.lines[k].metrics.top + it->top == static_cast<float>(r.y0)) line = k;
        }
        boxes.push_back({r.x0, r.y0 - it->top, r.x1, r.y1 - it->top, line});
      }
      // With no range in the shaped text, a and b are both 0. Unless a run ends at 0, the list's
      // own ascent and descent then size the box.
      uint64_t a = range ? range->first : 0, b = range ? range->second : 0;
      std::pair<float, float> fallback{list.ascent, list.descent};
      range_background_rects(layout, boxes, a, b, {origin[0], origin[1] + it->top}, bg, fallback,
                             out);
    }
  }
}

}  // namespace tarn
