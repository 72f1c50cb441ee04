#include "tarn-text/glyph_emission.h"

#include <algorithm>
#include <cmath>

#include "platform/textlayout/layout.h"
#include "tarn-text/atlas/run_font.h"
#include "tarn-text/context.h"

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

// The colour index of a text offset over the sorted colour runs. Glyphs
// mostly come in text order, so the run where the last search ended and the
// one after it are tried before a binary search.
class ColorRunCursor {
 public:
  explicit ColorRunCursor(std::span<const StyleRange> runs) : runs_(runs) {}

  uint16_t index_at(uint32_t offset) {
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

 private:
  std::span<const StyleRange> runs_;
  size_t at_ = 0;
};

// The first line whose bottom reaches the band; line 0 for a band that
// starts at or above the text.
size_t first_line_in_band(const Layout& layout, float band_top) {
  if (!(band_top > 0)) return 0;
  auto it = std::partition_point(layout.lines.begin(), layout.lines.end(),
                                 [&](const Line& line) { return line.metrics.bottom < band_top; });
  return static_cast<size_t>(it - layout.lines.begin());
}

struct Emission {
  TextContext& context;
  const Layout& layout;
  float origin_x, origin_y, scale;
  bool want_offsets;
  bool collect;  // text offsets are needed, for the quads or the colours
  ColorRunCursor colors;
  std::vector<GlyphQuad>& quads;
};

void emit_run(Emission& e, const Line& line, const LineItem& item) {
  const Run& run = e.layout.runs[item.index];
  if (run.font == textlayout::kNoFont || !(run.font_size > kInvisibleFontSize)) return;
  const GlyphRunFont font = glyph_run_font(e.layout, line, run);
  const std::span<const int16_t> coords(e.layout.coords.data() + run.coords.start,
                                        run.coords.size());
  const bool unscaled = e.scale == 1.0f;
  const float baseline = std::round(font.baseline * e.scale + e.origin_y);
  float pen = line.offset + line.indent + item.x;
  // Clusters are stored in logical order; a right-to-left run is drawn from
  // its last cluster. The glyphs of a cluster are in visual order.
  const uint32_t count = item.clusters.size();
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t c = run.rtl() ? item.clusters.end - 1 - k : item.clusters.start + k;
    const Cluster& cluster = e.layout.clusters[c];
    const uint32_t text_offset = e.collect ? cluster.text.start : 0;
    const uint16_t color_index = e.collect ? e.colors.index_at(text_offset) : 0;
    for (uint32_t g = cluster.glyphs.start; g < cluster.glyphs.end; ++g) {
      const Glyph& glyph = e.layout.glyphs[g];
      const float x = unscaled ? glyph.x_offset + (pen + e.origin_x)
                               : (glyph.x_offset + pen) * e.scale + e.origin_x;
      const float y = unscaled ? glyph.y_offset + baseline : glyph.y_offset * e.scale + baseline;
      e.context.masks->fetch(e.context, font, coords, glyph.id, x, y, e.scale, color_index,
                             e.want_offsets ? text_offset : 0, e.quads);
      pen += glyph.advance;
    }
    pen += e.layout.justify_extra(line, cluster);
  }
}

}  // namespace

void emit_glyph_run(TextContext& context, const textlayout::Layout& layout, float origin_x,
                    float origin_y, float scale, bool want_offsets, float band_top,
                    float band_bottom, std::vector<GlyphQuad>& quads) {
  if (!context.masks) return;
  const bool collect = want_offsets || !context.paint_colors.runs.empty();
  Emission e{context, layout,       origin_x, origin_y,
             scale,   want_offsets, collect,  ColorRunCursor(context.paint_colors.runs),
             quads};
  for (size_t l = first_line_in_band(layout, band_top); l < layout.lines.size(); ++l) {
    const Line& line = layout.lines[l];
    if (!(band_bottom >= line.metrics.top)) break;
    for (uint32_t i = line.items.start; i < line.items.end; ++i) {
      const LineItem& item = layout.line_items[i];
      if (item.kind == LineItem::Kind::Run) emit_run(e, line, item);
    }
  }
}

}  // namespace tarn
