/*
 * Turns laid-out text into glyph fetches: it works out the pen position and colour index of a
 * glyph and passes them with the quad list to MaskCache::fetch(). emit_glyph_run() covers a whole
 * layout, skipping lines outside a vertical band, and goes through emit_run() for its text runs.
 * emit_cluster_glyphs() draws a single cluster of shaped text. A ColorRunCursor maps text offsets
 * to colour indices and remembers its last run, so one cursor serves a whole layout.
 */
#include "tarn-text/atlas/emission.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/fatal.h"

#include "platform/textlayout/layout.h"
#include "tarn-text/atlas/mask_cache.h"
#include "tarn-text/layout/run_font.h"
#include "tarn-text/layout/shaped_text.h"

namespace tarn {

namespace {

using textlayout::Cluster;
using textlayout::Glyph;
using textlayout::Layout;
using textlayout::Line;
using textlayout::LineItem;
using textlayout::Run;

// Runs this small draw nothing; their glyphs still take their offsets.
constexpr float kInvisibleFontSize = 0.002f;

struct Emission {
  const GlyphDrawCx& cx;
  MaskCache& masks;
  const Layout& layout;
  float origin_x, origin_y, scale;
  bool want_offsets;
  bool collect;  // text offsets are needed, for the quads or the colours
  ColorRunCursor colors;
  std::vector<GlyphQuad>& quads;
};

void emit_run(Emission& e, const Line& line, const LineItem& item) {
  const Run& run = e.layout.runs[item.index];
  // The negated comparison also skips a NaN font size.
  if (run.font == textlayout::kNoFont || !(run.font_size > kInvisibleFontSize)) return;
  const GlyphRunFont font = glyph_run_font(e.layout, line, run);
  const std::span<const int16_t> coords(e.layout.coords.data() + run.coords.start,
                                        run.coords.size());
  const bool unscaled = e.scale == 1.0f;
  // Rounded to a whole pixel after scaling, so the glyphs of a run share one baseline.
  const float baseline = std::round(font.baseline * e.scale + e.origin_y);
  float pen = line.offset + line.indent + item.x;
  // Clusters are stored in logical order; a right-to-left run is drawn from
  // its last cluster. The glyphs of a cluster are in visual order.
  const uint32_t count = item.clusters.size();
  for (uint32_t k = 0; k < count; ++k) {
    // For clusters 3 to 6, end excluded, a right-to-left run visits 5, 4, 3.
    const uint32_t c = run.rtl() ? item.clusters.end - 1 - k : item.clusters.start + k;
    const Cluster& cluster = e.layout.clusters[c];
    const uint32_t text_offset = e.collect ? cluster.text.start : 0;
    const uint16_t color_index = e.collect ? e.colors.index_at(text_offset) : 0;
    for (uint32_t g = cluster.glyphs.start; g < cluster.glyphs.end; ++g) {
      const Glyph& glyph = e.layout.glyphs[g];
      const float x = unscaled ? glyph.x_offset + (pen + e.origin_x)
                               : (glyph.x_offset + pen) * e.scale + e.origin_x;
      const float y = unscaled ? glyph.y_offset + baseline : glyph.y_offset * e.scale + baseline;
      e.masks.fetch(e.cx, font, coords, glyph.id, glyph_pen(e.cx, x, y, font.size * e.scale),
                    e.scale, color_index, e.want_offsets ? text_offset : 0, e.quads);
      pen += glyph.advance;
    }
    pen += e.layout.justify_extra(line, cluster);
  }
}

}  // namespace

// Tries the remembered run and the one after it, which suits offsets that rise; anything else
// falls to a binary search, so offsets may also go backwards, as in right-to-left runs. The runs
// must be sorted by start. An offset in no run gives 0: with runs 0..4 and 6..9, offset 5 finds
// the first run, but 5 is past its end.
uint16_t ColorRunCursor::index_at(uint32_t offset) {
  if (runs_.empty()) return 0;
  for (size_t i = at_; i < std::min(at_ + 2, runs_.size()); ++i) {
    if (runs_[i].start <= offset && offset < runs_[i].end) {
      at_ = i;
      return runs_[i].span;
    }
  }
  auto after = std::upper_bound(runs_.begin(), runs_.end(), offset,
                                [](uint32_t t, const StyleRange& r) { return t < r.start; });
  if (after == runs_.begin()) return 0;
  at_ = static_cast<size_t>(after - runs_.begin()) - 1;
  return offset < runs_[at_].end ? runs_[at_].span : 0;
}

size_t first_line_in_band(const Layout& layout, float band_top) {
  // True for zero, negative and NaN tops, so such a band starts at the first line.
  if (!(band_top > 0)) return 0;
  auto it = std::partition_point(layout.lines.begin(), layout.lines.end(),
                                 [&](const Line& line) { return line.metrics.bottom < band_top; });
  return static_cast<size_t>(it - layout.lines.begin());
}

void emit_glyph_run(const GlyphDrawCx& cx, MaskCache& masks, const textlayout::Layout& layout,
                    float origin_x, float origin_y, float scale, bool want_offsets, float band_top,
                    float band_bottom, std::vector<GlyphQuad>& quads) {
  const bool collect = want_offsets || !cx.color_runs.empty();
  Emission e{cx,           masks,    layout,
             origin_x,     origin_y, scale,
             want_offsets, collect,  ColorRunCursor(cx.color_runs),
             quads};
  for (size_t l = first_line_in_band(layout, band_top); l < layout.lines.size(); ++l) {
    const Line& line = layout.lines[l];
    // Line tops are taken to rise, so the first line below the band ends the walk; a NaN bottom
    // ends it at once.
    if (!(band_bottom >= line.metrics.top)) break;
    for (uint32_t i = line.items.start; i < line.items.end; ++i) {
      const LineItem& item = layout.line_items[i];
      if (item.kind == LineItem::Kind::Run) emit_run(e, line, item);
    }
  }
}

void emit_cluster_glyphs(const GlyphDrawCx& cx, MaskCache& masks, const ShapedText& set,
                         uint32_t text_offset, float origin_x, float origin_y, float scale,
                         std::vector<GlyphQuad>& quads) {
  if (set.clusters.empty()) return;
  auto at =
      std::lower_bound(set.clusters.begin(), set.clusters.end(), text_offset,
                       [](const ShapedCluster& c, uint32_t offset) { return c.offset < offset; });
  // The offset must match a cluster start exactly. The last cluster has no successor to give its
  // glyph end, so it draws nothing: with offsets 0, 3, 5 and first glyphs 0, 2, 4, offset 3 draws
  // glyphs 2 and 3 and offset 5 none.
  if (at == set.clusters.end() || at->offset != text_offset || at + 1 == set.clusters.end()) return;
  const uint32_t first = at->first_glyph, end = (at + 1)->first_glyph;
  if (first > end || end > set.glyphs.size())
    base::fatal(fmt::format("index out of range: glyphs {}..{} of {} at atlas\\glyph_emit", first,
                            end, set.glyphs.size()));
  // Looked up at offset 0, not text_offset, so the cluster takes the colour index that covers
  // offset 0.
  const uint16_t color_index = ColorRunCursor(cx.color_runs).index_at(0);
  const bool unscaled = scale == 1.0f;
  for (uint32_t g = first; g < end; ++g) {
    const ShapedGlyph& glyph = set.glyphs[g];
    if (glyph.run >= set.runs.size())
      base::fatal(fmt::format("index out of range: run {} of {} at atlas\\glyph_emit", glyph.run,
                              set.runs.size()));
    const ShapedRun& run = set.runs[glyph.run];
    const float baseline = unscaled ? std::round(run.font.baseline + origin_y)
                                    : std::round(run.font.baseline * scale + origin_y);
    const float x = unscaled ? glyph.x + origin_x : glyph.x * scale + origin_x;
    const float y = unscaled ? glyph.y + baseline : glyph.y * scale + baseline;
    masks.fetch(cx, run.font, run.coords, glyph.id, glyph_pen(cx, x, y, run.font.size * scale),
                scale, color_index, text_offset, quads);
  }
}

}  // namespace tarn
