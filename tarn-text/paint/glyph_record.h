#pragma once

// Glyph quads as drawing records: a glyph drawn from the glyph atlas, or a
// picture the text carries inline.

#include <optional>

#include "tarn-core/instance.h"
#include "tarn-text/layout/glyph_quad.h"

namespace tarn {

struct ImageAtlas;
class TextContext;

// The kind-2 record of a glyph: outline glyphs carry their outline in
// radii and border, atlas masks their texel position in uv and their page
// in params.z. `color` is premultiplied.
[[nodiscard]] Instance paint_glyph_color(const GlyphQuad& quad, const Vec4& color, const Vec4& clip,
                                         const ClipFade& fade);

// At most one record per quad; none for an inline picture that cannot be
// placed yet (it stays empty space of its size).
[[nodiscard]] std::optional<Instance> glyph_quad_draw_item(const GlyphQuad& quad,
                                                           TextContext& context, ImageAtlas* images,
                                                           const Vec4& color, const Vec4& clip,
                                                           const ClipFade& fade);

}  // namespace tarn
