/*
 * Answers geometry questions about a text that is either one layout or a list of paragraphs
 * stacked by their tops: hit tests, carets, selections, line moves and line boxes. Most queries
 * turn the input into a ParagraphView, map source offsets to display offsets, ask the text layout
 * library, then add the paragraph's top and map offsets back. A single layout uses a view that
 * leaves offsets unchanged. The list must stay sorted by offset and by top, since paragraphs are
 * found by binary search. flatten_style_spans stands apart and resolves overlapping colour spans.
 */
#include "tarn-text/paragraphs/queries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fatal.h"
#include "platform/textlayout/queries.h"

namespace tarn {

namespace {

using textlayout::Layout;

// The searches fall back to index size() - 1, which would wrap around on an empty list.
const std::vector<Paragraph>& paragraphs_of(const ParagraphList& list) {
  if (list.paragraphs.empty()) base::fatal("paragraph query on a list without paragraphs");
  return list.paragraphs;
}

// The view borrows the paragraph's marks and layout, so it must not outlive the list or a change
// to it.
ParagraphView view_of(const ParagraphList& list, size_t i) {
  const Paragraph& p = list.paragraphs[i];
  return ParagraphView{&p.marks, p.start,  p.end,       i,          p.layout.get(),
                       p.top,    p.height, p.direction, p.laid_out, list.spans_ordered,
                       false};
}

// The end is the largest offset and single is set, so offsets pass through without clamping or
// shifting.
ParagraphView single_view(const Layout& layout) {
  return ParagraphView{nullptr,
                       0,
                       std::numeric_limits<uint64_t>::max(),
                       0,
                       &layout,
                       0,
                       layout.height,
                       uint8_t{layout.rtl},
                       true,
                       false,
                       true};
}

// The first paragraph whose end is at or after the offset, else the last.
size_t paragraph_of_offset(const std::vector<Paragraph>& ps, uint64_t offset) {
  // With paragraphs [0, 5) and [6, 9), offset 5 belongs to the first and 6 to the second. An
  // offset inside a two-byte line break falls to the next paragraph, where display_offset clamps
  // it to the start.
  auto it = std::partition_point(ps.begin(), ps.end(),
                                 [&](const Paragraph& p) { return p.end < offset; });
  return it == ps.end() ? ps.size() - 1 : static_cast<size_t>(it - ps.begin());
}

bool is_empty(const ParagraphView& v) {
  return v.single ? v.layout->lines.empty() : v.start == v.end;
}

float layout_width(TextRef text) {
  return text.list != nullptr ? text.list->layout_width() : text.layout->width;
}

// The line whose vertical extent holds y: 0 above all, the last below.
uint32_t line_at(const Layout& layout, float y) {
  for (uint32_t i = 0; i < layout.lines.size(); ++i) {
    if (y < layout.lines[i].metrics.bottom) return i;
  }
  return static_cast<uint32_t>(layout.lines.size()) - 1;
}

// Tops are compared for exact equality. A rectangle that matches no line gives lines.size(), which
// callers test before indexing.
uint32_t line_of_rect(const Layout& layout, const textlayout::Rect& r) {
  for (uint32_t i = 0; i < layout.lines.size(); ++i) {
    if (layout.lines[i].metrics.top == r.y0) return i;
  }
  return static_cast<uint32_t>(layout.lines.size());
}

// The last glyph run of a line, visually.
const textlayout::Run* last_run(const Layout& layout, const textlayout::Line& line) {
  const textlayout::Run* run = nullptr;
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    const textlayout::LineItem& item = layout.line_items[i];
    if (item.kind == textlayout::LineItem::Kind::Run) run = &layout.runs[item.index];
  }
  return run;
}

// The selected line break after a paragraph.
void add_break_box(const ParagraphList& list, const ParagraphView& v, size_t first_rect,
                   std::vector<SelectionRect>& out) {
  const Layout& layout = *v.layout;
  bool rtl = v.direction == 1;
  SelectionRect box;
  float a = list.quarter_height;
  float baseline = v.top;
  if (v.start == v.end || layout.lines.empty()) {
    float l = std::max(0.0f, list.layout_width());
    // An empty paragraph has no run to measure, so the mark takes the list's quarter height as its
    // width, spans the full paragraph height, and has its baseline at 80% of it.
    box = {rtl ? l - a : 0.0, v.top, rtl ? l : a, v.top + v.height, v.top};
    baseline = v.top + v.height * 0.8f;
  } else {
    const textlayout::Line& line = layout.lines.back();
    if (const textlayout::Run* run = last_run(layout, line))
      a = 0.25f * (run->metrics.ascent + std::fabs(run->metrics.descent));
    float s = line.offset + line.indent;
    double x0 = rtl ? s - a : s + line.advance;
    box = {x0, line.metrics.top + v.top, x0 + a, line.metrics.bottom + v.top, 0};
    baseline = line.metrics.baseline + v.top;
  }
  // Prefers to stretch the outermost rectangle already on this line, so that text and break form
  // one box. A new box is added when the line has none, as when the selection starts at the
  // paragraph's end.
  std::optional<size_t> grow;
  for (size_t i = first_rect; i < out.size(); ++i) {
    if (out[i].y0 != box.y0) continue;
    if (!grow || (rtl ? out[i].x0 < out[*grow].x0 : out[i].x1 >= out[*grow].x1)) grow = i;
  }
  if (grow) {
    if (rtl) {
      out[*grow].x0 -= a;
    } else {
      out[*grow].x1 += a;
    }
    return;
  }
  box.baseline = baseline;
  out.push_back(box);
}

HitResult hit_in(const ParagraphView& v, float x, float y) {
  if (is_empty(v)) return {false, 0, v.single ? 0 : v.start, 0};
  const Layout& layout = *v.layout;
  textlayout::Cursor c = textlayout::hit_test(layout, x, y - v.top);
  HitResult hit{false, 0, source_offset(v, c.index), uint8_t{c.upstream}};
  // An upstream cursor sits at the trailing edge of the cluster before it, so the cluster holding
  // index - 1 is the one hit. Index 0 has none before it, and subtracting one would wrap. Hard
  // breaks are not reported as hits.
  if (c.upstream && c.index != 0) {
    for (const textlayout::Cluster& cluster : layout.clusters) {
      if (cluster.text.contains(c.index - 1) && !cluster.hard_break) {
        hit.found = true;
        hit.cluster_start = source_offset(v, cluster.text.start);
      }
    }
  }
  return hit;
}

struct LinePlace {
  uint32_t line = 0;
  float x = 0;
};

// The line holding a caret at the offset and the caret's x.
LinePlace place_of(TextRef text, const ParagraphView& v, uint64_t offset) {
  const Layout& layout = *v.layout;
  // Without lines the caret stands at the leading edge, which is the right one for right-to-left
  // text.
  if (is_empty(v) || layout.lines.empty())
    return {0, v.direction == 1 ? std::max(0.0f, layout_width(text)) : 0};
  textlayout::CaretGeometry caret =
      textlayout::caret_geometry(layout, {static_cast<uint32_t>(display_offset(v, offset)), false});
  // The caret's middle is used because its top or bottom may lie on the edge between two lines.
  return {line_at(layout, (caret.top + caret.bottom) * 0.5f), caret.x};
}

uint64_t offset_on_line(const ParagraphView& v, uint32_t line, float x) {
  const Layout& layout = *v.layout;
  if (is_empty(v) || line >= layout.lines.size()) return v.single ? 0 : v.start;
  const textlayout::LineMetrics& m = layout.lines[line].metrics;
  // Aims at the line's vertical middle so that the hit cannot fall to a neighbouring line.
  textlayout::Cursor c = textlayout::hit_test(layout, x, (m.top + m.bottom) * 0.5f);
  return source_offset(v, c.index);
}

}  // namespace

std::vector<SelectionRect> paragraph_selection_rects(const ParagraphList& list, size_t i,
                                                     uint64_t start, uint64_t end) {
  std::vector<SelectionRect> out;
  ParagraphView v = view_of(list, i);
  if (auto range = display_range(v, start, end)) {
    const Layout& layout = *v.layout;
    for (const textlayout::Rect& r : textlayout::selection_rects(
             layout, static_cast<uint32_t>(range->first), static_cast<uint32_t>(range->second))) {
      uint32_t line = line_of_rect(layout, r);
      float baseline =
          (line < layout.lines.size() ? layout.lines[line].metrics.baseline : 0) + v.top;
      out.push_back({r.x0, r.y0 + v.top, r.x1, r.y1 + v.top, baseline});
    }
  }
  // The break is marked when the selection runs past this paragraph's end, reaches back to it, and
  // another paragraph follows. With paragraphs [0, 5) and [6, 9), selecting 3 to 6 includes the
  // break after the first, while 3 to 5 does not.
  if (end > v.end && i + 1 < list.paragraphs.size() && v.end >= start)
    add_break_box(list, v, 0, out);
  return out;
}

ParagraphView paragraphs_locate_offset(TextRef text, uint64_t offset) {
  if (text.list == nullptr) return single_view(*text.layout);
  return view_of(*text.list, paragraph_of_offset(paragraphs_of(*text.list), offset));
}

HitResult paragraphs_hit_test(TextRef text, float x, float y) {
  if (text.list == nullptr) return hit_in(single_view(*text.layout), x, y);
  const std::vector<Paragraph>& ps = paragraphs_of(*text.list);
  // Finds the first paragraph whose bottom lies below y. Points above the text go to the first
  // paragraph, points below it to the last.
  auto it = std::partition_point(ps.begin(), ps.end(),
                                 [&](const Paragraph& p) { return p.top + p.height <= y; });
  size_t i = it == ps.end() ? ps.size() - 1 : static_cast<size_t>(it - ps.begin());
  return hit_in(view_of(*text.list, i), x, y);
}

CaretRect paragraphs_caret_rect(TextRef text, uint64_t offset, bool upstream, float caret_width) {
  ParagraphView v = paragraphs_locate_offset(text, offset);
  if (is_empty(v)) {
    // Shifted left by the caret's width so that it stays inside the right edge.
    float m = v.direction == 1 ? std::max(0.0f, layout_width(text) - caret_width) : 0;
    return {m, v.top, m + caret_width, v.top + v.height};
  }
  textlayout::CaretGeometry caret = textlayout::caret_geometry(
      *v.layout, {static_cast<uint32_t>(display_offset(v, offset)), upstream});
  return {caret.x, caret.top + v.top, caret.x + caret_width, caret.bottom + v.top};
}

std::vector<SelectionRect> paragraphs_selection_rects(TextRef text, uint64_t start, uint64_t end) {
  std::vector<SelectionRect> out;
  if (text.list == nullptr) {
    const Layout& layout = *text.layout;
    for (const textlayout::Rect& r : textlayout::selection_rects(
             layout, static_cast<uint32_t>(start), static_cast<uint32_t>(end))) {
      uint32_t line = line_of_rect(layout, r);
      float baseline = line < layout.lines.size() ? layout.lines[line].metrics.baseline : 0;
      out.push_back({r.x0, r.y0, r.x1, r.y1, baseline});
    }
    return out;
  }
  if (start >= end) return out;
  const std::vector<Paragraph>& ps = paragraphs_of(*text.list);
  // A paragraph starting exactly at end is visited too but adds nothing: its display range is
  // empty and the selection does not pass its end.
  for (size_t i = paragraph_of_offset(ps, start); i < ps.size() && ps[i].start <= end; ++i) {
    std::vector<SelectionRect> rects = paragraph_selection_rects(*text.list, i, start, end);
    out.insert(out.end(), rects.begin(), rects.end());
  }
  return out;
}

std::vector<RangeBox> paragraphs_range_boxes(TextRef text, uint64_t start, uint64_t end) {
  std::vector<RangeBox> out;
  // Boxes hug the text rather than the line: the height comes from the tallest ascent and deepest
  // descent among the line's runs that overlap the range. With the baseline at 20, ascents 12 and
  // 15 and a descent of 4, the box goes from 5 to 24. Where no run overlaps, the rectangle keeps
  // its line height.
  auto boxes_of = [&](const ParagraphView& v, uint64_t a, uint64_t b) {
    const Layout& layout = *v.layout;
    for (const textlayout::Rect& r :
         textlayout::selection_rects(layout, static_cast<uint32_t>(a), static_cast<uint32_t>(b))) {
      RangeBox box{r.x0, r.y0, r.x1, r.y1};
      uint32_t n = line_of_rect(layout, r);
      if (n < layout.lines.size()) {
        const textlayout::Line& line = layout.lines[n];
        float ascent = 0, descent = 0;
        for (uint32_t k = line.items.start; k < line.items.end; ++k) {
          const textlayout::LineItem& item = layout.line_items[k];
          if (item.kind != textlayout::LineItem::Kind::Run) continue;
          const textlayout::Run& run = layout.runs[item.index];
          // Runs are in display offsets, so a and b must be converted before the call, as the list
          // branch does through display_range.
          if (run.text.start >= b || run.text.end <= a) continue;
          ascent = std::max(ascent, run.metrics.ascent);
          descent = std::max(descent, std::fabs(run.metrics.descent));
        }
        if (ascent > 0 || descent > 0) {
          box.y0 = line.metrics.baseline - ascent;
          box.y1 = line.metrics.baseline + descent;
        }
      }
      box.y0 += v.top;
      box.y1 += v.top;
      out.push_back(box);
    }
  };
  if (text.list == nullptr) {
    if (start < end) boxes_of(single_view(*text.layout), start, end);
    return out;
  }
  if (start >= end) return out;
  const std::vector<Paragraph>& ps = paragraphs_of(*text.list);
  for (size_t i = paragraph_of_offset(ps, start); i < ps.size() && ps[i].start <= end; ++i) {
    ParagraphView v = view_of(*text.list, i);
    if (auto range = display_range(v, start, end)) boxes_of(v, range->first, range->second);
  }
  return out;
}

uint64_t paragraphs_line_boundary(TextRef text, uint64_t offset, bool to_end) {
  ParagraphView v = paragraphs_locate_offset(text, offset);
  if (is_empty(v)) return v.single ? 0 : v.start;
  const Layout& layout = *v.layout;
  textlayout::CaretGeometry caret =
      textlayout::caret_geometry(layout, {static_cast<uint32_t>(display_offset(v, offset)), false});
  const textlayout::Line& line = layout.lines[line_at(layout, (caret.top + caret.bottom) * 0.5f)];
  uint32_t at = line.text.start;
  if (to_end) {
    at = line.text.end;
    for (const textlayout::Cluster& c : layout.clusters) {
      // A line ending in a hard break stops before it; the offset after the break would belong to
      // the next line.
      if (c.hard_break && c.text.end == line.text.end) at = c.text.start;
    }
  }
  return source_offset(v, at);
}

// The x used is returned with the new offset. Passing it back as goal_x keeps the column while
// moving through shorter lines.
VerticalMove paragraphs_vertical_move(TextRef text, uint64_t offset, bool down,
                                      std::optional<float> goal_x) {
  ParagraphView v = paragraphs_locate_offset(text, offset);
  LinePlace place = place_of(text, v, offset);
  float x = goal_x.value_or(place.x);
  size_t count = text.list != nullptr ? text.list->paragraphs.size() : 1;
  auto view = [&](size_t i) { return text.list != nullptr ? view_of(*text.list, i) : v; };
  auto lines = [](const ParagraphView& p) {
    // A paragraph without lines still counts as one line the caret can stop on.
    return std::max<uint32_t>(static_cast<uint32_t>(p.layout->lines.size()), 1);
  };
  size_t target = v.index;
  uint32_t line = place.line;
  if (down) {
    if (line + 1 < lines(v)) {
      ++line;
    } else if (target + 1 < count) {
      ++target;
      line = 0;
    } else {
      // Moving down from the last line fails and keeps the offset, whereas moving up from the
      // first line succeeds and goes to offset 0.
      return {false, offset, x};
    }
  } else if (line > 0) {
    --line;
  } else if (target > 0) {
    --target;
    ParagraphView prev = view(target);
    // Coming from below, the caret enters the previous paragraph on its last line.
    line = prev.layout->lines.empty() ? 0 : static_cast<uint32_t>(prev.layout->lines.size()) - 1;
  } else {
    return {true, 0, x};
  }
  return {true, offset_on_line(view(target), line, x), x};
}

std::vector<LineBox> paragraphs_line_boxes(TextRef text, float default_line_height) {
  std::vector<LineBox> out;
  auto boxes_of = [&](const Layout& layout, float top, bool list_paragraph) {
    for (size_t i = 0; i < layout.lines.size(); ++i) {
      const textlayout::LineMetrics& m = layout.lines[i].metrics;
      // A line without height of its own gets the default one.
      float bottom = m.bottom > m.top ? m.bottom : m.top + default_line_height;
      // In a list, the paragraph's last line is flagged as ending it; in a single layout, lines
      // closed by an explicit break are.
      bool ends = list_paragraph
                      ? i + 1 == layout.lines.size()
                      : layout.lines[i].break_reason == textlayout::BreakReason::Explicit;
      out.push_back({m.top + top, bottom + top, m.baseline + top, uint8_t{ends}});
    }
  };
  if (text.list == nullptr) {
    boxes_of(*text.layout, 0, false);
    return out;
  }
  for (const Paragraph& p : text.list->paragraphs) {
    // A NaN top ends the walk, so this paragraph and those after it give no boxes.
    if (std::isnan(p.top)) break;
    if (p.layout->lines.empty()) {
      // With top 100 and height 20, the baseline is placed at 116.
      out.push_back({p.top, p.top + p.height, p.top + 0.8f * p.height, 1});
    } else {
      boxes_of(*p.layout, p.top, true);
    }
  }
  return out;
}

// Where spans overlap, the later one wins. The span number is the index plus one, because entry 0
// of the colour tables is the default colour.
std::vector<StyleRange> flatten_style_spans(std::span<const TextSpan> spans) {
  std::vector<StyleRange> coloured;
  for (size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].start < spans[i].end && spans[i].color)
      coloured.push_back({spans[i].start, spans[i].end, static_cast<uint16_t>(i + 1)});
  }
  bool disjoint = true;
  uint32_t reach = 0;
  for (const StyleRange& r : coloured) {
    disjoint = disjoint && r.start >= reach;
    reach = std::max(reach, r.end);
  }
  // Ranges already in order and apart are returned as they are, without the splitting below.
  if (disjoint || coloured.size() <= 1) return coloured;
  std::vector<uint32_t> bounds;
  for (const StyleRange& r : coloured) {
    bounds.push_back(r.start);
    bounds.push_back(r.end);
  }
  std::stable_sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  std::vector<StyleRange> out;
  // Between neighbouring bounds the set of covering spans cannot change, so one winner holds for
  // each piece. [0, 10) with a later [4, 6) has bounds 0, 4, 6, 10 and gives [0, 4) first, [4, 6)
  // second, [6, 10) first.
  for (size_t b = 0; b + 1 < bounds.size(); ++b) {
    uint32_t p = bounds[b], q = bounds[b + 1];
    const StyleRange* winner = nullptr;
    for (const StyleRange& r : coloured) {
      if (r.start <= p && q <= r.end) winner = &r;
    }
    if (winner == nullptr) continue;
    // Joins pieces that were split at a bound of some hidden span but have the same winner on both
    // sides.
    if (!out.empty() && out.back().end == p && out.back().span == winner->span) {
      out.back().end = q;
    } else {
      out.push_back({p, q, winner->span});
    }
  }
  return out;
}

}  // namespace tarn
