#include "tarn-text/paragraphs/visual_step.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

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

// The word-bound segments of a paragraph's text: each boundary with
// whether the segment after it is a word (holds a letter or number).
struct WordEdges {
  std::vector<uint32_t> bounds;
  std::vector<bool> word_after;

  [[nodiscard]] std::optional<size_t> find(uint32_t offset) const {
    auto it = std::lower_bound(bounds.begin(), bounds.end(), offset);
    if (it == bounds.end() || *it != offset) return std::nullopt;
    return static_cast<size_t>(it - bounds.begin());
  }
  // A word step stops where a word starts or ends.
  [[nodiscard]] bool stops_at(uint32_t offset) const {
    const std::optional<size_t> i = find(offset);
    return i && (word_after[*i] || (*i > 0 && word_after[*i - 1]));
  }
  [[nodiscard]] bool starts_word(uint32_t offset) const {
    const std::optional<size_t> i = find(offset);
    return i && word_after[*i];
  }
};

bool holds_alphanumeric(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, text.size(), c);
    if (c >= 0 && u_isalnum(c)) return true;
  }
  return false;
}

WordEdges word_edges(std::string_view text) {
  WordEdges edges;
  edges.bounds.push_back(0);
  for (const uint32_t b : word_boundaries(text))
    if (b > edges.bounds.back()) edges.bounds.push_back(b);
  for (size_t i = 0; i < edges.bounds.size(); ++i) {
    const uint32_t end = i + 1 < edges.bounds.size() ? edges.bounds[i + 1] : edges.bounds[i];
    edges.word_after.push_back(
        holds_alphanumeric(text.substr(edges.bounds[i], end - edges.bounds[i])));
  }
  return edges;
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
  const WordEdges words = by_word ? word_edges(layout.text) : WordEdges{};
  std::optional<size_t> step = next_stop(stops, *at, right);
  while (by_word && step && !words.stops_at(stops[*step].offset))
    step = next_stop(stops, *step, right);
  if (!step) return logical;
  const uint32_t landed = stops[*step].offset;
  const bool at_wrap = soft_wrapped(layout, line) && landed == layout.lines[line].text.end;
  return PlacedStep{source_offset(v, landed), at_wrap};
}

bool paragraphs_word_stop(TextRef text, uint64_t offset) {
  const ParagraphView v = paragraphs_locate_offset(text, offset);
  if (!v.laid_out || v.layout == nullptr || v.layout->lines.empty()) return false;
  const auto d = static_cast<uint32_t>(display_offset(v, offset));
  if (d >= v.layout->text.size()) return false;
  return !word_edges(v.layout->text).starts_word(d);
}

}  // namespace tarn
