/*
 * Builds the display-list records that text painters append: plain boxes, and one record for each
 * glyph quad that yields something to draw. Glyphs pass from a layout through the borrowed quad
 * buffer into records, with an optional move and scale applied just before the push.
 */
#include "tarn-text/paint/text_records.h"

#include <limits>

#include "platform/textlayout/layout.h"
#include "tarn-text/context.h"
#include "tarn-text/glyph_emission.h"
#include "tarn-text/paint/glyph_record.h"

namespace tarn {

Vec4 prepared_span_fill(const SpanColor& c, float opacity, bool srgb_blend) {
  return srgb_encode_color(Color{c.r, c.g, c.b, c.a}, opacity, srgb_blend);
}

Instance box_record(const Vec4& rect, float radius, const Vec4& fill, const Vec4& clip,
                    const UVec4& fade) {
  Instance r;
  r.rect = rect;
  r.radii = {radius, radius, radius, radius};
  r.fill = fill;
  r.params = {0, static_cast<float>(InstanceKind::Box), 0, 1};
  r.clip = clip;
  r.fade = fade;
  return r;
}

void map_glyph_record(Instance& record, const GlyphQuad& quad, const QuadMapping& m) {
  auto x = [&](float v) { return m.to_x + (v - m.from_x) * m.factor; };
  auto y = [&](float v) { return m.to_y + (v - m.from_y) * m.factor; };
  // Outline records keep their pen in radii.x and radii.y and their zoom in radii.w, so these must
  // follow the rectangle. Image quads skip both branches and have just their rectangle mapped.
  if (quad.image == 0 && quad.kind == GlyphQuadKind::Outline) {
    record.radii.x = x(record.radii.x);
    record.radii.y = y(record.radii.y);
    record.radii.w *= m.factor;
  } else if (quad.image == 0 && record.uv.z == 0) {
    // A zero uv.z means the footprint is still unset. It comes from the quad's unscaled size, so
    // an 8 pixel wide subpixel mask gives 24 texels whatever the factor.
    record.uv.z = quad.width * (quad.format == MaskFormat::Subpixel ? 3.0f : 1.0f);
    record.uv.w = quad.height;
  }
  record.rect = {x(record.rect.x), y(record.rect.y), record.rect.z * m.factor,
                 record.rect.w * m.factor};
}

void paint_layout_glyphs(const TextPaintTarget& out, const textlayout::Layout& layout, float x,
                         float y, float scale, const GlyphPaint& paint) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The colour tables are set before emission, and they stay set in the context afterwards.
  out.context.set_paint_colors(paint.color, {});
  out.quads.clear();
  // Infinite bounds leave no line outside the range. The buffer is cleared before this call to
  // drop a previous user's quads, and again at the end.
  emit_glyph_run(out.context, layout, x, y, scale, false, -kInf, kInf, out.quads);
  GlyphRunRecords run(paint.clip, paint.fade);
  for (const GlyphQuad& quad : out.quads) {
    std::optional<Instance> record =
        glyph_quad_draw_item(quad, out.context, out.images, paint.fill, run);
    if (!record) continue;
    if (paint.mapping) map_glyph_record(*record, quad, *paint.mapping);
    out.list.push_back(*record);
  }
  out.quads.clear();
}

}  // namespace tarn
