#include "platform/textlayout/queries.h"

#include <algorithm>
#include <cmath>

namespace textlayout {

namespace {

// Calls visit with each cluster of the line as placed, in visual order,
// until it returns true; whether one did.
template <class Visit>
bool visit_placed_clusters(const Layout& layout, uint32_t line_index, Visit visit) {
  const Line& line = layout.lines[line_index];
  float origin = line.offset + line.indent;
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    const LineItem& item = layout.line_items[i];
    if (item.kind != LineItem::Kind::Run) continue;
    bool rtl = layout.runs[item.index].rtl();
    float x = origin + item.x;
    for (uint32_t k = 0; k < item.clusters.size(); ++k) {
      uint32_t c = rtl ? item.clusters.end - 1 - k : item.clusters.start + k;
      float advance = layout.clusters[c].advance + layout.justify_extra(line, layout.clusters[c]);
      if (visit(PlacedCluster{c, x, advance, rtl})) return true;
      x += advance;
    }
  }
  return false;
}

}  // namespace

std::vector<PlacedCluster> placed_clusters(const Layout& layout, uint32_t line_index) {
  std::vector<PlacedCluster> placed;
  visit_placed_clusters(layout, line_index, [&](const PlacedCluster& p) {
    placed.push_back(p);
    return false;
  });
  return placed;
}

uint32_t line_of(const Layout& layout, Cursor cursor) {
  auto count = static_cast<uint32_t>(layout.lines.size());
  for (uint32_t i = 0; i < count; ++i) {
    const Line& line = layout.lines[i];
    if (cursor.index >= line.text.end && i + 1 < count) continue;
    bool soft_previous = i > 0 && layout.lines[i - 1].break_reason != BreakReason::Explicit;
    if (cursor.upstream && soft_previous && cursor.index == line.text.start) return i - 1;
    return i;
  }
  return 0;
}

Cursor hit_test(const Layout& layout, float x, float y) {
  if (layout.lines.empty()) return {};
  uint32_t line_index = static_cast<uint32_t>(layout.lines.size()) - 1;
  for (uint32_t i = 0; i < layout.lines.size(); ++i) {
    if (y < layout.lines[i].metrics.bottom) {
      line_index = i;
      break;
    }
  }
  const Line& line = layout.lines[line_index];
  std::vector<PlacedCluster> placed = placed_clusters(layout, line_index);
  std::erase_if(placed,
                [&](const PlacedCluster& p) { return layout.clusters[p.cluster].hard_break; });
  bool soft_end =
      line.break_reason != BreakReason::Explicit && line_index + 1 < layout.lines.size();
  auto at = [&](uint32_t index) { return Cursor{index, soft_end && index == line.text.end}; };
  if (placed.empty()) return Cursor{line.text.start, false};
  for (const PlacedCluster& p : placed) {
    if (x >= p.x + p.advance) continue;
    const Cluster& cluster = layout.clusters[p.cluster];
    bool left_half = x < p.x + p.advance * 0.5f;
    return at(left_half != p.rtl ? cluster.text.start : cluster.text.end);
  }
  const PlacedCluster& last = placed.back();
  const Cluster& cluster = layout.clusters[last.cluster];
  return at(last.rtl ? cluster.text.start : cluster.text.end);
}

CaretGeometry caret_geometry(const Layout& layout, Cursor cursor) {
  CaretGeometry caret;
  if (layout.lines.empty()) return caret;
  caret.line = line_of(layout, cursor);
  const Line& line = layout.lines[caret.line];
  caret.top = line.metrics.top;
  caret.bottom = line.metrics.bottom;
  caret.x = line.offset + line.indent + (layout.rtl ? line.advance - line.trailing_whitespace : 0);
  // A caret is placed several times a frame: the line's clusters are walked
  // where they lie rather than copied out first.
  const auto starting_at_cursor = [&](const PlacedCluster& p) {
    if (layout.clusters[p.cluster].text.start != cursor.index) return false;
    caret.x = p.rtl ? p.x + p.advance : p.x;
    return true;
  };
  const auto ending_at_or_holding_cursor = [&](const PlacedCluster& p) {
    const Cluster& cluster = layout.clusters[p.cluster];
    if (cluster.text.end != cursor.index && !cluster.text.contains(cursor.index)) return false;
    caret.x = p.rtl ? p.x : p.x + p.advance;
    return true;
  };
  if (!visit_placed_clusters(layout, caret.line, starting_at_cursor))
    visit_placed_clusters(layout, caret.line, ending_at_or_holding_cursor);
  return caret;
}

std::vector<Rect> selection_rects(const Layout& layout, uint32_t start, uint32_t end) {
  std::vector<Rect> rects;
  if (start >= end) return rects;
  for (uint32_t i = 0; i < layout.lines.size(); ++i) {
    const Line& line = layout.lines[i];
    if (line.text.end <= start || line.text.start >= end) continue;
    for (const PlacedCluster& p : placed_clusters(layout, i)) {
      const Cluster& cluster = layout.clusters[p.cluster];
      if (cluster.text.end <= start || cluster.text.start >= end || p.advance <= 0) continue;
      Rect r{p.x, line.metrics.top, p.x + p.advance, line.metrics.bottom};
      if (!rects.empty() && rects.back().y0 == r.y0 && std::fabs(rects.back().x1 - r.x0) < 1e-3f) {
        rects.back().x1 = r.x1;
      } else {
        rects.push_back(r);
      }
    }
  }
  return rects;
}

}  // namespace textlayout
