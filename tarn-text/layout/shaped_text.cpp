#include "tarn-text/layout/shaped_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "base/graphemes.h"
#include "tarn-text/layout/run_font.h"

namespace tarn {

namespace {

using textlayout::Cluster;
using textlayout::Layout;
using textlayout::LineItem;

constexpr float kUnplaced = std::numeric_limits<float>::infinity();

// The grapheme a cluster belongs to: the last one starting at or before
// the cluster's first byte, else the first.
uint32_t grapheme_of(std::span<const uint32_t> starts, uint32_t offset) {
  auto after = std::upper_bound(starts.begin(), starts.end(), offset);
  return after == starts.begin() ? 0 : static_cast<uint32_t>(after - starts.begin() - 1);
}

// The clusters of one glyph run of a line, in visual order.
template <class Visit>
void for_each_visual_cluster(const Layout& layout, const LineItem& item, bool rtl, Visit visit) {
  for (uint32_t k = 0; k < item.clusters.size(); ++k)
    visit(layout.clusters[rtl ? item.clusters.end - 1 - k : item.clusters.start + k]);
}

struct GlyphRecord {
  uint32_t grapheme = 0;
  ShapedGlyph glyph;
};

// What one walk over the layout gathers before the glyphs are grouped.
struct Walk {
  std::span<const uint32_t> starts;
  std::vector<float> smallest_x;  // per grapheme
  std::vector<GlyphRecord> records;
  std::vector<ShapedRun> runs;
};

void note_cluster_positions(Walk& w, const Layout& layout, const textlayout::Line& line,
                            const LineItem& item, float run_x) {
  float pen = run_x;
  for_each_visual_cluster(layout, item, layout.runs[item.index].rtl(), [&](const Cluster& c) {
    float& smallest = w.smallest_x[grapheme_of(w.starts, c.text.start)];
    smallest = std::min(smallest, pen);
    pen += c.advance + layout.justify_extra(line, c);
  });
}

void record_run_glyphs(Walk& w, const Layout& layout, const LineItem& item, float run_x) {
  auto run = static_cast<uint16_t>(w.runs.size() - 1);
  float pen = run_x;
  for_each_visual_cluster(layout, item, layout.runs[item.index].rtl(), [&](const Cluster& c) {
    uint32_t grapheme = grapheme_of(w.starts, c.text.start);
    for (uint32_t k = c.glyphs.start; k < c.glyphs.end; ++k) {
      const textlayout::Glyph& g = layout.glyphs[k];
      w.records.push_back({grapheme, {g.id, pen + g.x_offset, g.y_offset, run}});
      pen += g.advance;
    }
  });
}

float round_to_64th(float x) {
  return std::round(x * 64) / 64;
}

// The smallest pen x of each grapheme, and every glyph with its grapheme
// and run, line by line.
void walk_lines(Walk& w, const Layout& l) {
  if (w.starts.empty()) return;
  for (const textlayout::Line& line : l.lines) {
    for (uint32_t i = line.items.start; i < line.items.end; ++i) {
      const LineItem& item = l.line_items[i];
      if (item.kind != LineItem::Kind::Run) continue;
      const textlayout::Run& run = l.runs[item.index];
      float run_x = line.offset + line.indent + item.x;
      note_cluster_positions(w, l, line, item, run_x);
      // A run that found no font has no glyphs to draw.
      if (run.font == textlayout::kNoFont) continue;
      std::vector<int16_t> coords(l.coords.begin() + run.coords.start,
                                  l.coords.begin() + run.coords.end);
      w.runs.push_back({std::move(coords), glyph_run_font(l, line, run)});
      record_run_glyphs(w, l, item, run_x);
    }
  }
}

// The glyphs grouped by grapheme, in their order within each.
std::vector<ShapedGlyph> glyphs_by_grapheme(std::vector<GlyphRecord>& records) {
  std::stable_sort(records.begin(), records.end(), [](const GlyphRecord& a, const GlyphRecord& b) {
    return a.grapheme < b.grapheme;
  });
  std::vector<ShapedGlyph> glyphs;
  glyphs.reserve(records.size());
  for (const GlyphRecord& r : records)
    glyphs.push_back(r.glyph);
  return glyphs;
}

// One cluster per grapheme; one that no cluster of the layout starts in
// stands where the grapheme before it does. Then the closing record.
std::vector<ShapedCluster> grapheme_clusters(const Walk& w, const Layout& l,
                                             std::string_view text) {
  std::vector<ShapedCluster> clusters;
  clusters.reserve(w.starts.size() + 1);
  size_t first = 0;
  float x = 0;
  for (uint32_t g = 0; g < w.starts.size(); ++g) {
    while (first < w.records.size() && w.records[first].grapheme < g)
      ++first;
    if (!std::isinf(w.smallest_x[g])) x = w.smallest_x[g];
    x = round_to_64th(x);
    clusters.push_back({w.starts[g], x, static_cast<uint32_t>(first)});
  }
  float width = std::max(std::ceil((l.width - 0.001f) * 64), 0.0f) / 64;
  clusters.push_back(
      {static_cast<uint32_t>(text.size()), width, static_cast<uint32_t>(w.records.size())});
  return clusters;
}

}  // namespace

ShapedText build_cluster_glyph_set(TextLayout layout, std::string_view text) {
  const Layout& l = *layout;
  std::vector<uint32_t> starts = base::grapheme_starts(text);
  Walk w{starts, std::vector<float>(starts.size(), kUnplaced), {}, {}};
  walk_lines(w, l);
  std::vector<ShapedGlyph> glyphs = glyphs_by_grapheme(w.records);
  std::vector<ShapedCluster> clusters = grapheme_clusters(w, l, text);
  return ShapedText{std::move(clusters), std::move(w.runs), std::move(glyphs), std::move(layout)};
}

}  // namespace tarn
