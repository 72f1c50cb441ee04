#pragma once

// Glyph quads as drawing records: a glyph drawn from the glyph atlas, or a
// picture the text carries inline.

#include <cstdint>
#include <optional>

#include "tarn-core/instance.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn-text/render_mode.h"

namespace tarn {

struct ImageAtlas;
class TextContext;

// The kind-2 record of a glyph: outline glyphs carry their outline in
// radii and border, atlas masks their texel position in uv and their page
// in params.z. `color` is premultiplied.
[[nodiscard]] Instance paint_glyph_color(const GlyphQuad& quad, const Vec4& color, const Vec4& clip,
                                         const ClipFade& fade);

// What the records of one run of glyphs share, worked out once a run
// rather than once a glyph: the clip with its packed fade, and the
// coverage contrast of the colour last asked for (a run mostly keeps one).
class GlyphRunRecords {
 public:
  GlyphRunRecords(const Vec4& clip, const ClipFade& fade);

  [[nodiscard]] const Vec4& clip() const { return clip_; }
  [[nodiscard]] const UVec4& packed_fade() const { return packed_fade_; }
  // The contrast the shader raises a glyph of `color` to in render `mode`.
  [[nodiscard]] float contrast(TextRenderMode mode, const Vec4& color);

 private:
  Vec4 clip_;
  UVec4 packed_fade_;
  std::optional<TextRenderMode> mode_;
  Vec4 color_;
  float contrast_ = 1.0f;
};

// At most one record per quad; none for an inline picture that cannot be
// placed yet (it stays empty space of its size).
[[nodiscard]] std::optional<Instance> glyph_quad_draw_item(const GlyphQuad& quad,
                                                           TextContext& context, ImageAtlas* images,
                                                           const Vec4& color, const Vec4& clip,
                                                           const ClipFade& fade);
// The same for a glyph of a run whose shared parts `run` holds.
[[nodiscard]] std::optional<Instance> glyph_quad_draw_item(const GlyphQuad& quad,
                                                           TextContext& context, ImageAtlas* images,
                                                           const Vec4& color, GlyphRunRecords& run);

}  // namespace tarn
