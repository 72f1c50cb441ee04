#pragma once

// Glyph emission: the quads of a layout's lines inside a vertical band, one
// mask fetch per glyph.

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-text/atlas/glyph_quad.h"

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

// Appends one quad per glyph of the lines that meet [band_top, band_bottom]
// (−∞, +∞ for all). Colour indices come from the context's colour runs;
// text offsets are carried only when asked for.
void emit_glyph_run(TextContext& context, const textlayout::Layout& layout, float origin_x,
                    float origin_y, float scale, bool want_offsets, float band_top,
                    float band_bottom, std::vector<GlyphQuad>& quads);

}  // namespace tarn
