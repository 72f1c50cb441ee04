/*
 * Builds one drawing record per quad, either a glyph or an inline picture, chosen by whether the
 * quad's image number is zero. Glyph records share a common builder, and the draw-item path then
 * replaces the neutral contrast of 1 with the one for the colour and render mode. Pictures are
 * first placed in the image atlas and yield nothing while that fails. A `GlyphRunRecords` carries
 * the packed fade and the last contrast from one quad of a run to the next.
 */
#include "tarn-text/paint/glyph_record.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <cstdint>

#include "base/fatal.h"
#include "base/int_math.h"
#include "tarn-core/image.h"
#include "tarn-core/image_atlas.h"
#include "tarn-text/context.h"
#include "tarn-text/paint/span_ranges.h"

namespace tarn {

namespace {

Vec4 quad_rect(const GlyphQuad& quad) {
  return {quad.x, quad.y, quad.width, quad.height};
}

constexpr float kind_param(InstanceKind kind) {
  return static_cast<float>(static_cast<uint8_t>(kind));
}

bool same_bits(const Vec4& a, const Vec4& b) {
  return std::bit_cast<std::array<std::uint32_t, 4>>(a) ==
         std::bit_cast<std::array<std::uint32_t, 4>>(b);
}

Instance glyph_color_record(const GlyphQuad& quad, const Vec4& color, const Vec4& clip,
                            const UVec4& packed_fade) {
  Instance record;
  record.rect = quad_rect(quad);
  record.fill = color;
  record.clip = clip;
  record.fade = packed_fade;
  float page = 0;
  if (quad.kind == GlyphQuadKind::Outline) {
    const atlas::GlyphOutline& o = quad.outline;
    record.radii = {o.pen_x, o.pen_y, o.scale, o.zoom};
    // Whole numbers travel as floats, which hold them exactly only up to 16,777,216.
    record.border = {static_cast<float>(o.record), static_cast<float>(o.hint), o.radius,
                     static_cast<float>(o.coverage_mode)};
  } else {
    // The atlas row runs on across the 2048-row pages.
    uint32_t page_index = base::saturating_cast<uint32_t>(quad.atlas_y) >> 11;
    // Row 5000 is on page 5000 >> 11 = 2, at row 5000 - 2 * 2048 = 904 of it. The shift and
    // `kAtlasPageSize` must describe the same page height.
    page = static_cast<float>(page_index);
    record.uv = {quad.atlas_x, quad.atlas_y - page * static_cast<float>(kAtlasPageSize), 0, 0};
    record.radii = {static_cast<float>(static_cast<uint8_t>(quad.format)), 0, 0, 0};
  }
  record.params = {0, kind_param(InstanceKind::Glyph), page, 1.0f};
  return record;
}

}  // namespace

Instance paint_glyph_color(const GlyphQuad& quad, const Vec4& color, const Vec4& clip,
                           const ClipFade& fade) {
  return glyph_color_record(quad, color, clip, pack_clip_fade(fade, clip));
}

GlyphRunRecords::GlyphRunRecords(const Vec4& clip, const ClipFade& fade)
    : clip_(clip), packed_fade_(pack_clip_fade(fade, clip)) {}

float GlyphRunRecords::contrast(TextRenderMode mode, const Vec4& color) {
  // `mode_` starts empty, so the first call always computes. Only the last pair is remembered, so
  // colours that alternate are worked out anew each time.
  if (mode_ != mode || !same_bits(color_, color)) {
    mode_ = mode;
    color_ = color;
    contrast_ = text_contrast_for_color(mode, SpanColor{color.x, color.y, color.z, color.w});
  }
  return contrast_;
}

std::optional<Instance> glyph_quad_draw_item(const GlyphQuad& quad, TextContext& context,
                                             ImageAtlas* images, const Vec4& color,
                                             const Vec4& clip, const ClipFade& fade) {
  // The shared parts live for this one quad only; loops over many glyphs should keep a
  // `GlyphRunRecords` and call the other overload.
  GlyphRunRecords run(clip, fade);
  return glyph_quad_draw_item(quad, context, images, color, run);
}

std::optional<Instance> glyph_quad_draw_item(const GlyphQuad& quad, TextContext& context,
                                             ImageAtlas* images, const Vec4& color,
                                             GlyphRunRecords& run) {
  const Vec4& clip = run.clip();
  if (quad.image == 0) {
    Instance record = glyph_color_record(quad, color, clip, run.packed_fade());
    // The shader raises the atlas coverage to this power.
    record.params.w = run.contrast(context.effective_render_mode(), color);
    return record;
  }
  // Image numbers count from 1, so image 3 is entry 2 of the table. The bounds check comes before
  // the atlas test, so a bad number stops the program even when there is no atlas.
  size_t index = quad.image - 1;
  if (index >= context.inline_images.size())
    base::fatal(fmt::format("index out of range: inline image {} of a table of {}", quad.image,
                            context.inline_images.size()));
  if (images == nullptr) return std::nullopt;
  // Inline pictures always show their first frame.
  const std::optional<ImagePlacement> slot = place_image_in_atlas(
      *images, context.inline_images[index], quad.width, quad.height, false, 0.0);
  if (!slot) return std::nullopt;
  Instance record;
  record.rect = quad_rect(quad);
  // Only the colour's alpha fades an inline image; its own colours stay.
  record.fill = {0, 0, 0, color.w};
  // The slots differ from a glyph's: the page is in params.x rather than params.z, which here
  // tells whether the pixels are premultiplied.
  record.params = {static_cast<float>(slot->page), kind_param(InstanceKind::Image),
                   slot->premultiplied ? 1.0f : 0.0f, 1.0f};
  record.uv = {static_cast<float>(slot->x), static_cast<float>(slot->y),
               static_cast<float>(slot->width), static_cast<float>(slot->height)};
  record.clip = clip;
  record.fade = run.packed_fade();
  return record;
}

}  // namespace tarn
