#pragma once

// Stand-ins for the glyph masks and the image atlas of painter tests: one
// 6 × 10 quad per glyph (scaled with the emission), its glyph id as the
// atlas column, and an atlas that places nothing.

#include <optional>
#include <vector>

#include "tarn-core/image.h"
#include "tarn-text/context.h"
#include "tarn-text/glyph_emission.h"

namespace tarn::fakes {

class OneQuadPerGlyph : public MaskCache {
 public:
  MaskFetch fetch(TextContext& context, const GlyphRunFont&, std::span<const int16_t>,
                  uint32_t glyph, float x, float y, float scale, uint16_t color_index,
                  uint32_t text_offset, std::vector<GlyphQuad>& quads) override {
    offset_x = context.glyph_offset_x;
    offset_y = context.glyph_offset_y;
    GlyphQuad q;
    q.x = x;
    q.y = y - 10 * scale;
    q.width = 6 * scale;
    q.height = 10 * scale;
    q.atlas_x = static_cast<float>(glyph);
    if (outlines) {
      q.kind = GlyphQuadKind::Outline;
      q.outline.pen_x = x;
      q.outline.pen_y = y;
    }
    q.color_index = color_index;
    q.text_offset = text_offset;
    quads.push_back(q);
    return {};
  }

  bool outlines = false;  // outline glyphs, pen at the quad's top-left corner
  // The context's glyph offset at the last fetch.
  float offset_x = 0, offset_y = 0;
};

class NoImages : public ImageAtlas {
 public:
  std::optional<ImageSlot> place_image_in_atlas(const SharedImage&, float, float) override {
    return std::nullopt;
  }
};

}  // namespace tarn::fakes
