#include "tarn-text/paragraphs/visual_step.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/textlayout/queries.h"
#include "tarn-text/segmenter/icu.h"

namespace tarn {
namespace {

using textlayout::Layout;

// A place the caret can stand on a line: a cluster edge, with the text
// offset the edge stands for.
struct CaretStop {
  float x = 0;
  uint32_t offset = 0;
};

// The line's caret stops from left to right. Where two runs of opposite
// direction meet, one x holds two offsets: both are kept, in visual order.
std::vector<CaretStop> line_stops(const Layout& layout, uint32_t line) {
  std::vector<textlayout::PlacedCluster> placed = textlayout::placed_clusters(layout, line);
  std::erase_if(placed, [&](const textlayout::PlacedCluster& p) {
    return layout.clusters[p.cluster].hard_break;
  });
  std::vector<CaretStop> stops;
  for (const textlayout::PlacedCluster& p : placed) {
    const textlayout::Range r = layout.clusters[p.cluster].text;
    const uint32_t left = p.rtl ? r.end : r.start;
    if (stops.empty() || stops.back().offset != left) stops.push_back({p.x, left});
    stops.push_back({p.x + p.advance, p.rtl ? r.start : r.end});
  }
  return stops;
}

// The stop the caret stands on: the one of its offset nearest to where it
// is drawn.
std::optional<size_t> stop_of(const std::vector<CaretStop>& stops, uint32_t offset, float x) {
  std::optional<size_t> best;
  for (size_t i = 0; i < stops.size(); ++i) {
    if (stops[i].offset != offset) continue;
    if (!best || std::fabs(stops[i].x - x) < std::fabs(stops[*best].x - x)) best = i;
  }
  return best;
}

// The next stop at another x in the direction of the step; where an x
// holds two offsets, the one of the run the caret comes from (the first
// going right, the last going left).
std::optional<size_t> next_stop(const std::vector<CaretStop>& stops, size_t from, bool right) {
  const float x = stops[from].x;
  if (right) {
    for (size_t i = from + 1; i < stops.size(); ++i)
      if (stops[i].x > x + 1e-3f) return i;
    return std::nullopt;
  }
  for (size_t i = from; i-- > 0;) {
    if (stops[i].x < x - 1e-3f) return i;
  }
  return std::nullopt;
}

bool is_word_boundary(const std::vector<uint32_t>& bounds, uint32_t offset) {
  return offset == 0 || std::binary_search(bounds.begin(), bounds.end(), offset);
}

bool soft_wrapped(const Layout& layout, uint32_t line) {
  return line + 1 < layout.lines.size() &&
         layout.lines[line].break_reason != textlayout::BreakReason::Explicit;
}

}  // namespace

std::optional<VisualStep> paragraphs_visual_step(TextRef text, uint64_t offset, bool upstream,
                                                 bool right, bool by_word, bool hidden) {
  const ParagraphView v = paragraphs_locate_offset(text, offset);
  const bool rtl = v.direction == 1;
  const LogicalStep logical{right != rtl};
  if (!v.laid_out || v.layout == nullptr || v.layout->lines.empty() || (hidden && by_word))
    return logical;
  const Layout& layout = *v.layout;
  const auto d = static_cast<uint32_t>(display_offset(v, offset));
  const textlayout::Cursor cursor{d, upstream};
  const uint32_t line = textlayout::line_of(layout, cursor);
  const std::vector<CaretStop> stops = line_stops(layout, line);
  const std::optional<size_t> at = stop_of(stops, d, textlayout::caret_geometry(layout, cursor).x);
  if (!at) return hidden ? std::nullopt : std::optional<VisualStep>(logical);
  const std::vector<uint32_t> bounds =
      by_word ? word_boundaries(layout.text) : std::vector<uint32_t>{};
  std::optional<size_t> step = next_stop(stops, *at, right);
  while (by_word && step && !is_word_boundary(bounds, stops[*step].offset))
    step = next_stop(stops, *step, right);
  if (!step) return logical;
  const uint32_t landed = stops[*step].offset;
  const bool at_wrap = soft_wrapped(layout, line) && landed == layout.lines[line].text.end;
  return PlacedStep{source_offset(v, landed), at_wrap};
}

bool paragraphs_word_stop(TextRef text, uint64_t offset) {
  const ParagraphView v = paragraphs_locate_offset(text, offset);
  if (!v.laid_out || v.layout == nullptr || v.layout->lines.empty()) return false;
  const Layout& layout = *v.layout;
  const auto d = static_cast<uint32_t>(display_offset(v, offset));
  return std::ranges::any_of(layout.clusters, [&](const textlayout::Cluster& c) {
    return c.text.start == d && c.whitespace && !c.hard_break;
  });
}

}  // namespace tarn
