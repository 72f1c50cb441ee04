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

namespace {

// The clusters of a run item that hold the cursor, as an index range: with
// `starting`, those starting at it, else those whose text reaches it from
// either side. A run's clusters lie in logical order and their texts do
// not overlap, so starts and ends both ascend and the range is found by
// halving rather than by walking the line.
Range clusters_at(const Layout& layout, const LineItem& item, uint32_t cursor, bool starting) {
  const auto first = layout.clusters.begin() + item.clusters.start;
  const auto last = layout.clusters.begin() + item.clusters.end;
  const auto after =
      std::partition_point(first, last, [&](const Cluster& c) { return c.text.start <= cursor; });
  const auto from = starting
                        ? std::partition_point(
                              first, after, [&](const Cluster& c) { return c.text.start < cursor; })
                        : std::partition_point(
                              first, after, [&](const Cluster& c) { return c.text.end < cursor; });
  return {static_cast<uint32_t>(from - layout.clusters.begin()),
          static_cast<uint32_t>(after - layout.clusters.begin())};
}

// The caret's x at the cluster of a run item that comes first in visual
// order among `hits`: its left edge, or its right one for right-to-left
// text when `starting`, the other edge otherwise.
float caret_x_in_item(const Layout& layout, const Line& line, const LineItem& item, Range hits,
                      bool starting) {
  const bool rtl = layout.runs[item.index].rtl();
  const uint32_t c = rtl ? hits.end - 1 : hits.start;
  const auto advance = [&](uint32_t k) {
    return layout.clusters[k].advance + layout.justify_extra(line, layout.clusters[k]);
  };
  float x = line.offset + line.indent + item.x;
  if (rtl) {
    for (uint32_t k = item.clusters.end; k-- > c + 1;)
      x += advance(k);
  } else {
    for (uint32_t k = item.clusters.start; k < c; ++k)
      x += advance(k);
  }
  return starting == rtl ? x + advance(c) : x;
}

}  // namespace

CaretGeometry caret_geometry(const Layout& layout, Cursor cursor) {
  CaretGeometry caret;
  if (layout.lines.empty()) return caret;
  caret.line = line_of(layout, cursor);
  const Line& line = layout.lines[caret.line];
  caret.top = line.metrics.top;
  caret.bottom = line.metrics.bottom;
  caret.x = line.offset + line.indent + (layout.rtl ? line.advance - line.trailing_whitespace : 0);
  // A caret is placed several times a frame: the cluster is found by
  // halving, in visual order of the line's items a cluster starting at
  // the cursor before one ending at or holding it.
  for (const bool starting : {true, false}) {
    for (uint32_t i = line.items.start; i < line.items.end; ++i) {
      const LineItem& item = layout.line_items[i];
      if (item.kind != LineItem::Kind::Run) continue;
      const Range hits = clusters_at(layout, item, cursor.index, starting);
      if (hits.size() == 0) continue;
      caret.x = caret_x_in_item(layout, line, item, hits, starting);
      return caret;
    }
  }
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
