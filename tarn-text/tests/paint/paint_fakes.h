#pragma once

// Painter tests draw real glyph masks through the context's mask cache and
// read them back from the glyph atlas's mask table. Stand-ins remain for
// what the tests cannot have: outline glyphs (one outline quad per glyph,
// pen at the glyph origin) and an image atlas that places nothing.

#include <optional>
#include <vector>

#include "tarn-core/image.h"
#include "tarn-core/instance.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/context.h"
#include "tarn-text/glyph_emission.h"

namespace tarn::fakes {

// The mask-table entry whose slot a glyph record samples.
inline std::optional<std::pair<GlyphMaskKey, PlacedMask>> atlas_mask_of(const TextContext& cx,
                                                                        const Instance& record) {
  for (const auto& [key, entry] : cx.atlas.masks) {
    const PlacedMask& s = entry.slot;
    if (entry.state != MaskState::Blank && static_cast<float>(s.x) == record.uv.x &&
        static_cast<float>(s.y) == record.uv.y && static_cast<float>(s.page) == record.params.z)
      return std::pair{key, s};
  }
  return std::nullopt;
}

class OutlineQuadPerGlyph : public MaskCache {
 public:
  MaskFetch fetch(TextContext&, const GlyphRunFont&, std::span<const int16_t>, uint32_t, float x,
                  float y, float scale, uint16_t color_index, uint32_t text_offset,
                  std::vector<GlyphQuad>& quads) override {
    GlyphQuad q;
    q.kind = GlyphQuadKind::Outline;
    q.outline.pen_x = x;
    q.outline.pen_y = y;
    q.x = x;
    q.y = y - 10 * scale;
    q.width = 6 * scale;
    q.height = 10 * scale;
    q.color_index = color_index;
    q.text_offset = text_offset;
    quads.push_back(q);
    return {};
  }
};

class NoImages : public ImageAtlas {
 public:
  std::optional<ImageSlot> place_image_in_atlas(const SharedImage&, float, float) override {
    return std::nullopt;
  }
};

}  // namespace tarn::fakes
