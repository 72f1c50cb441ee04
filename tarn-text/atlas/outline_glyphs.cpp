/*
 * Works out how a glyph is drawn straight from its outline: how far it is thickened, which hint
 * record fits it and which pixel rectangle covers it. The geometry step asks for the radius and
 * hint first, because both widen the rectangle, and it reads the device position only for its
 * phases. The quad step then adds the whole pixel to the rectangle and the pen. Hint records are
 * kept in the atlas that the draw context names.
 */
#include "tarn-text/atlas/outline_glyphs.h"

#include <algorithm>
#include <cmath>

#include "tarn-text/atlas/mask_cache.h"
#include "tarn-text/fonts/font_tables.h"
#include "tarn-text/raster/outline_mask.h"

namespace tarn {
namespace {

// An index past the end of the table falls back to entry 0, and without a table the level is 0.
uint8_t darkening_level(const GlyphDrawCx& cx, uint16_t color_index) {
  const std::span<const uint8_t> table = cx.darkening_levels;
  if (table.empty()) return 0;
  return color_index < table.size() ? table[color_index] : table[0];
}

// size / 48 up to 9 px, size / 64 from 36 px, linear in between.
float synthetic_bold_radius(float size) {
  // At 18 px, t is 1/3 and the radius is 18 * 0.038194 / 2, about 0.344 px.
  const float t = std::min(std::max((size - 9) / 27, 0.0f), 1.0f);
  return (0.041666668f - 0.010416668f * t) * size * 0.5f;
}

// The renderer's coverage mode of an outline quad: 1 exact coverage, 2
// coverage by channel, 0 the mask's.
uint32_t coverage_mode_of(TextRenderMode render_mode) {
  if (render_mode == TextRenderMode::OutlineExact) return 1;
  if (render_mode == TextRenderMode::PerChannel) return 2;
  return 0;
}

// The modes that leave an outline's hinting to the outline record itself;
// the others fit it to the vertical alignment map.
bool hints_in_record(TextRenderMode mode) {
  // This is a range test over the enumerators' order, so a mode inserted between these two would
  // count as well.
  return mode >= TextRenderMode::Outline && mode <= TextRenderMode::PerChannel;
}

}  // namespace

std::optional<textlayout::HintReference> face_hint_reference(
    const textlayout::FontCollection& collection, const GlyphRunFont& font) {
  const std::optional<uint32_t> face = collection.find_face(font.font_id, font.face_index);
  if (!face) return std::nullopt;
  return collection.face(*face).hint_reference;
}

OutlineGlyphParams outline_glyph_params(const GlyphDrawCx& cx, const GlyphRunFont& font,
                                        std::span<const int16_t>, float size, uint16_t color_index,
                                        bool whole) {
  const TextRenderMode mode = cx.render_mode;
  const GlyphRasterConfig& config = cx.raster_config;
  const float bold = font.embolden != 0 ? synthetic_bold_radius(size) : 0.0f;
  // The amount before the outline modes' own factor (the grey modes have none).
  const double d = config.darkening ? darkening_amount(size, darkening_level(cx, color_index),
                                                       TextRenderMode::Grey)
                                    : 0.0;
  // Darkening counts only in part for OutlineHinted: an amount of 0.2 adds 0.1 px on whole pixels
  // and 0.186 px otherwise. Synthetic bold is added in full.
  const double f = mode == TextRenderMode::OutlineHinted ? (whole ? 0.5 : 0.93) : 1.0;
  OutlineGlyphParams params;
  params.radius = static_cast<float>(static_cast<double>(bold) + d * f);
  // The radius is final here. A glyph that is skewed, placed on whole pixels or without font data
  // keeps hint 0, as does one whose face is not found in the data.
  if (hints_in_record(mode) || whole || font.skew != 0 || !font.data) return params;
  const std::span<const uint8_t> bytes = font.data->bytes();
  if (!face_offset(bytes, font.face_index)) return params;
  const std::optional<HintTransform> hint = vertical_alignment_map_for(
      config, cx.caches.vertical_metrics, FaceKey{font.font_id, font.face_index, font.instance_key},
      bytes, font.face_index, face_hint_reference(cx.collection, font), size,
      static_cast<double>(bold) + d * f);
  if (hint) params.hint = cx.atlas.outlines.hint_record(*hint);
  return params;
}

OutlineGlyphGeometry outline_glyph_geometry(const GlyphDrawCx& cx, const GlyphRunFont& font,
                                            std::span<const int16_t> coords,
                                            const OutlineResult& result, float size,
                                            const DevicePosition& at, uint16_t color_index) {
  const TextRenderMode mode = cx.render_mode;
  const bool whole = mode == TextRenderMode::OutlineAutoHintedWhole || result.whole_pixel;
  const OutlineGlyphParams params =
      outline_glyph_params(cx, font, coords, size, color_index, whole);
  const float s = size / result.units_per_em;
  const float r = params.radius;
  // A hinted outline gets 1.5 px more room above and below.
  const float m = params.hint != 0 ? 1.5f : 0.0f;
  float xfrac = 0, xsnap = 0;
  if (whole) {
    // x_phase counts sixtieths of a pixel: 45 moves a whole-pixel glyph one pixel to the right,
    // and gives other glyphs a fraction of 0.75.
    xsnap = at.x_phase >= 30 ? 1.0f : 0.0f;
  } else {
    xfrac = static_cast<float>(at.x_phase) / 60;
  }
  const float yfrac = static_cast<float>(at.y_phase) / 4;
  const OutlineBounds& b = result.bounds;
  // The bounds have y up and the rectangle y down, and the radius widens the top by 2r but not the
  // bottom. With s = 1/64, r = 0.5, no hint, x from 64 to 576, y from 0 to 704 and x_phase 15, x0
  // to x1 is -0.5 to 10.5 and y0 to y1 is -1 to 13, which gives left -1, width 12, top -13 and
  // height 15.
  const float x0 = b.xmin * s - r - 1, x1 = b.xmax * s + r + 1;
  const float y0 = b.ymin * s - m - 1, y1 = b.ymax * s + 2 * r + m + 1;
  const float left = std::floor(x0 + xfrac), right = std::ceil(x1 + xfrac);
  const float top = std::floor(-y1), bottom = std::ceil(-y0);

  OutlineGlyphGeometry g;
  g.left = static_cast<int32_t>(xsnap + left);
  g.top = static_cast<int32_t>(top);
  g.width = static_cast<uint32_t>(right - left);
  // The extra row leaves room for pen_y, which shifts the outline down but is not counted in top
  // or bottom.
  g.height = static_cast<uint32_t>(bottom + 1 - top);
  g.pen_x = xsnap + xfrac;
  g.pen_y = yfrac;
  g.outline = atlas::GlyphOutline{.pen_x = 0,
                                  .pen_y = 0,
                                  .scale = s,
                                  .zoom = 1,
                                  .record = result.first_texel,
                                  .hint = params.hint,
                                  .radius = r,
                                  .coverage_mode = coverage_mode_of(mode)};
  return g;
}

GlyphQuad outline_glyph_quad(const OutlineGlyphGeometry& g, const DevicePosition& at,
                             uint32_t text_offset, uint16_t color_index) {
  GlyphQuad quad;
  quad.kind = GlyphQuadKind::Outline;
  quad.outline = g.outline;
  // Only the pen carries the fractions; the rectangle stays on whole pixels.
  quad.outline.pen_x = static_cast<float>(at.x) + g.pen_x;
  quad.outline.pen_y = static_cast<float>(at.y) + g.pen_y;
  quad.x = static_cast<float>(at.x + g.left);
  quad.y = static_cast<float>(at.y + g.top);
  quad.width = static_cast<float>(g.width);
  quad.height = static_cast<float>(g.height);
  quad.atlas_x = 0;
  quad.atlas_y = 0;
  quad.text_offset = text_offset;
  quad.color_index = color_index;
  quad.format = MaskFormat::Alpha;
  return quad;
}

}  // namespace tarn
