#pragma once

// Glyph emission: the quads of a layout's lines inside a vertical band, one
// mask fetch per glyph.

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-text/atlas/glyph_quad.h"
#include "tarn-text/style/text_style.h"

namespace textlayout {
struct Layout;
}

namespace tarn {

class TextContext;

// What one fetch did.
struct MaskFetch {
  uint8_t status = 2;  // 0 placed (may be remembered), 1 no pixels, 2 not to be remembered
  uint8_t x_phase = 0, y_phase = 0;
  PlacedMask mask;
};

// The glyph masks of a text context: finds or makes the mask of one glyph
// at one pen position and pushes its quad.
class MaskCache {
 public:
  virtual ~MaskCache() = default;
  virtual MaskFetch fetch(TextContext& context, const GlyphRunFont& font,
                          std::span<const int16_t> coords, uint32_t glyph, float x, float y,
                          float scale, uint16_t color_index, uint32_t text_offset,
                          std::vector<GlyphQuad>& quads) = 0;
};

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
// (−∞, +∞ for all). Colour indices come from the context's colour runs;
// text offsets are carried only when asked for.
void emit_glyph_run(TextContext& context, const textlayout::Layout& layout, float origin_x,
                    float origin_y, float scale, bool want_offsets, float band_top,
                    float band_bottom, std::vector<GlyphQuad>& quads);

struct ShapedText;

// Appends the quads of the glyphs of the cluster that starts at
// `text_offset` (none when no cluster starts there), each with that offset
// and the colour index of offset 0. The caller has subtracted the
// cluster's x from the origin.
void emit_cluster_glyphs(TextContext& context, const ShapedText& set, uint32_t text_offset,
                         float origin_x, float origin_y, float scale,
                         std::vector<GlyphQuad>& quads);

}  // namespace tarn
