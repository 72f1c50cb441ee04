#include "tarn/el/paint_helpers.h"

#include <cmath>

#include "tarn-text/atlas/glyph_quad.h"
#include "tarn-text/paint/glyph_record.h"

namespace tarn {

namespace {

// IEC 61966-2-1 encoding of a linear channel.
float srgb_encode(float v) {
  return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

Vec4 premultiplied(RunColor c) {
  Color k = c.color;
  if (c.encode_srgb) k = {srgb_encode(k.r), srgb_encode(k.g), srgb_encode(k.b), k.a};
  return Vec4{k.r * k.a, k.g * k.a, k.b * k.a, k.a};
}

}  // namespace

void decor_set_border_color(std::optional<base::Rc<Decor>>& holder, Color c) {
  Color current = holder ? (*holder)->border_color : Decor{}.border_color;
  if (current == c) return;
  if (!holder) holder.emplace(base::Rc<Decor>::make());
  holder->make_mut().border_color = c;
}

std::vector<Instance> visible_run_instances(std::span<const GlyphQuad> glyphs, VisibleBand band,
                                            float scale, RunColor color, const Vec4& clip,
                                            const ClipFade& fade) {
  std::vector<Instance> out;
  Vec4 paint = premultiplied(color);
  for (const GlyphQuad& g : glyphs) {
    if (g.y < band.bottom * scale && g.y + g.height > band.top * scale)
      out.push_back(paint_glyph_color(g, paint, clip, fade));
  }
  return out;
}

}  // namespace tarn
