#pragma once

// Glyphs drawn from their outline records: the dilation radius and hint of
// an outline glyph, and where its quad (or the mask slot filled from it)
// lies around the pen.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/textlayout/font_collection.h"
#include "tarn-text/atlas/glyph_draw.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn-text/outline/store.h"

namespace tarn {

// The tops of "o" and "X" of the run's face, when the collection knows the
// face and both glyphs have points.
[[nodiscard]] std::optional<textlayout::HintReference> face_hint_reference(
    const textlayout::FontCollection& collection, const GlyphRunFont& font);

struct OutlineGlyphParams {
  uint32_t hint = 0;  // hint record, 0 for none
  float radius = 0;   // device pixels
};

// `whole`: the glyph is placed on whole pixels horizontally.
[[nodiscard]] OutlineGlyphParams outline_glyph_params(const GlyphDrawCx& cx,
                                                      const GlyphRunFont& font,
                                                      std::span<const int16_t> coords, float size,
                                                      uint16_t color_index, bool whole);

// An outline glyph around its whole pixel: the quad's rectangle relative to
// (ix, iy) and its outline fields.
struct OutlineGlyphGeometry {
  int32_t left = 0;  // from ix, device pixels, whole-pixel snap included
  int32_t top = 0;   // from iy, y down
  uint32_t width = 0;
  uint32_t height = 0;
  float pen_x = 0;  // from ix
  float pen_y = 0;  // from iy
  atlas::GlyphOutline outline;
};

[[nodiscard]] OutlineGlyphGeometry outline_glyph_geometry(
    const GlyphDrawCx& cx, const GlyphRunFont& font, std::span<const int16_t> coords,
    const OutlineResult& result, float size, const DevicePosition& at, uint16_t color_index);

// The kind-1 quad of the geometry drawn at the whole pixel.
[[nodiscard]] GlyphQuad outline_glyph_quad(const OutlineGlyphGeometry& g, const DevicePosition& at,
                                           uint32_t text_offset, uint16_t color_index);

}  // namespace tarn
