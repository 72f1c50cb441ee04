/*
 * Sets a border colour in a shared decoration record and turns the glyphs of a text run that touch
 * a visible band into draw records.
 */
#include "tarn/el/paint_helpers.h"

#include "tarn-text/layout/glyph_quad.h"
#include "tarn-text/paint/glyph_record.h"

namespace tarn {

void decor_set_border_color(std::optional<base::Rc<Decor>>& holder, Color c) {
  // An absent holder reads as the default colour, so setting that colour makes no record.
  Color current = holder ? (*holder)->border_color : Decor{}.border_color;
  if (current == c) return;
  if (!holder) holder.emplace(base::Rc<Decor>::make());
  holder->make_mut().border_color = c;
}

std::vector<Instance> visible_run_instances(std::span<const GlyphQuad> glyphs, VisibleBand band,
                                            float scale, RunColor color, const Vec4& clip,
                                            const ClipFade& fade) {
  std::vector<Instance> out;
  Vec4 paint = srgb_encode_color(color.color, 1.0f, color.encode_srgb);
  for (const GlyphQuad& g : glyphs) {
    // Glyphs are in scaled units, hence the factor. At scale 2 a band of 10 to 50 becomes 20 to
    // 100: a glyph from 15 to 20 is left out, one from 18 to 23 is kept.
    if (g.y < band.bottom * scale && g.y + g.height > band.top * scale)
      out.push_back(paint_glyph_color(g, paint, clip, fade));
  }
  return out;
}

}  // namespace tarn
