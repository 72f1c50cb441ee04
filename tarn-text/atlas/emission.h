#pragma once

// Glyph emission: the quads of a layout's lines inside a vertical band, one
// mask fetch per glyph.

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-text/atlas/glyph_draw.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn-text/style/text_style.h"

namespace textlayout {
struct Layout;
}

namespace tarn {

class MaskCache;
struct ShapedText;

// The colour index of a text offset over the sorted colour runs (0 outside
// them). Glyphs mostly come in text order, so the run where the last
// search ended and the one after it are tried before a binary search.
class ColorRunCursor {
 public:
  explicit ColorRunCursor(std::span<const StyleRange> runs) : runs_(runs) {}
  uint16_t index_at(uint32_t offset);

 private:
  std::span<const StyleRange> runs_;
  size_t at_ = 0;
};

// The first line whose bottom reaches the band; line 0 for a band that
// starts at or above the text.
[[nodiscard]] size_t first_line_in_band(const textlayout::Layout& layout, float band_top);

// Appends one quad per glyph of the lines that meet [band_top, band_bottom]
// (−∞, +∞ for all), each fetched from `masks`. Colour indices come from the
// colour runs; text offsets are carried only when asked for.
void emit_glyph_run(const GlyphDrawCx& cx, MaskCache& masks, const textlayout::Layout& layout,
                    float origin_x, float origin_y, float scale, bool want_offsets, float band_top,
                    float band_bottom, std::vector<GlyphQuad>& quads);

// Appends the quads of the glyphs of the cluster that starts at
// `text_offset` (none when no cluster starts there), each with that offset
// and the colour index of offset 0. The caller has subtracted the
// cluster's x from the origin.
void emit_cluster_glyphs(const GlyphDrawCx& cx, MaskCache& masks, const ShapedText& set,
                         uint32_t text_offset, float origin_x, float origin_y, float scale,
                         std::vector<GlyphQuad>& quads);

}  // namespace tarn
