/*
 * Both functions take the mask cache and a glyph draw value from the context and pass them, with
 * their other arguments unchanged, to overloads that do the emission. Without a mask cache they
 * return first, so `quads` keeps what it held.
 */
#include "tarn-text/glyph_emission.h"

#include "tarn-text/context.h"

namespace tarn {

void emit_glyph_run(TextContext& context, const textlayout::Layout& layout, float origin_x,
                    float origin_y, float scale, bool want_offsets, float band_top,
                    float band_bottom, std::vector<GlyphQuad>& quads) {
  MaskCache* masks = context.mask_cache();
  if (masks == nullptr) return;
  GlyphDrawCx cx = context.glyph_draw();
  // The type of the first argument picks the other overload, so this is no recursion.
  emit_glyph_run(cx, *masks, layout, origin_x, origin_y, scale, want_offsets, band_top, band_bottom,
                 quads);
}

void emit_cluster_glyphs(TextContext& context, const ShapedText& set, uint32_t text_offset,
                         float origin_x, float origin_y, float scale,
                         std::vector<GlyphQuad>& quads) {
  MaskCache* masks = context.mask_cache();
  if (masks == nullptr) return;
  GlyphDrawCx cx = context.glyph_draw();
  emit_cluster_glyphs(cx, *masks, set, text_offset, origin_x, origin_y, scale, quads);
}

}  // namespace tarn
