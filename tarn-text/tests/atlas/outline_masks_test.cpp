#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/textlayout/font_data.h"
#include "tarn-text/atlas/mask_cache.h"
#include "tarn-text/atlas/outline_glyphs.h"
#include "tarn-text/context.h"
#include "tarn-text/outline/glyph_lookup.h"
#include "tarn-text/raster/outline_mask.h"

namespace tarn {
namespace {

constexpr const char* kDejaVuFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A context holding DejaVu Sans, and the run font of its face.
struct DejaVu {
  std::shared_ptr<const textlayout::FontData> data = *textlayout::FontData::read_file(kDejaVuFont);
  std::unique_ptr<TextContext> cx;
  GlyphRunFont font;
  explicit DejaVu(TextRenderMode mode, float size = 16) {
    const std::span<const uint8_t> files[] = {data->bytes()};
    cx = TextContext::create(files, "DejaVu Sans", "");
    cx->set_text_render_mode(mode);
    const textlayout::Face& face = cx->fonts.collection.face(0);
    font.data = face.data;
    font.font_id = face.data->id();
    font.size = size;
  }
  MaskFetch fetch(uint32_t glyph, float x, float y, std::vector<GlyphQuad>& quads) {
    const GlyphDrawCx draw = cx->glyph_draw();
    return cx->mask_cache()->fetch(draw, font, {}, glyph, glyph_pen(draw, x, y, font.size), 1, 0, 7,
                                   quads);
  }
  // The glyph's outline record at 16 px.
  OutlineResult outline(uint32_t glyph) {
    FaceClasses classes;
    return outline_for_glyph(cx->atlas.outlines, classes, cx->effective_render_mode(), font, {},
                             glyph, 16);
  }
};

// DejaVu glyph ids: 3 space, 43 "H", 68 "a", 93 "z".
constexpr uint32_t kSpace = 3, kH = 43, kA = 68, kZ = 93;

TEST(OutlineMasks, OutlineModesFillMasksFromRecords) {
  DejaVu d(TextRenderMode::OutlineExact);
  std::vector<GlyphQuad> quads;
  const MaskFetch f = d.fetch(kA, 10.3f, 20, quads);
  ASSERT_EQ(f.status, FetchStatus::Placed);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_GT(d.cx->atlas.outlines.used(), 1u);
  // The mask's texels are the record's box coverage at each texel centre.
  const OutlineResult r = d.outline(kA);
  ASSERT_EQ(r.status, OutlineStatus::Ready);
  const PlacedMask& m = f.mask;
  const float xfrac = f.x_phase / 60.0f, yfrac = f.y_phase / 4.0f;
  const float pen_x = xfrac - static_cast<float>(m.left), pen_y = yfrac + static_cast<float>(m.top);
  const float s = 16 / r.units_per_em;
  const auto& texels = d.cx->atlas.page(m.page).texels;
  int inked = 0;
  for (uint32_t j = 0; j < m.height; ++j) {
    for (uint32_t i = 0; i < m.width; ++i) {
      const float cov = outline_coverage(
          d.cx->atlas.outlines.texels(), r.first_texel, 0,
          {static_cast<float>(i) + 0.5f - pen_x, pen_y - (static_cast<float>(j) + 0.5f)}, s, 0,
          0.5f);
      const int byte = texels[size_t{m.y + j} * 2048 + m.x + i];
      EXPECT_NEAR(byte, std::nearbyint(cov * 255), 1) << i << "," << j;
      inked += byte > 0 ? 1 : 0;
    }
  }
  EXPECT_GT(inked, 20);
  // The second fetch is served from the mask table.
  const uint64_t used = d.cx->atlas.outlines.used();
  std::vector<GlyphQuad> again;
  EXPECT_EQ(d.fetch(kA, 10.3f, 20, again).status, FetchStatus::Placed);
  EXPECT_EQ(again[0].x, quads[0].x);
  EXPECT_EQ(d.cx->atlas.outlines.used(), used);
}

// A glyph larger than any slot finds no room and is not filled.
TEST(OutlineMasks, GlyphLargerThanASlotFindsNoRoom) {
  DejaVu d(TextRenderMode::OutlineExact, 4000);
  text_incomplete().store(false);
  std::vector<GlyphQuad> quads;
  EXPECT_EQ(d.fetch(kH, 0, 0, quads).status, FetchStatus::Passing);
  EXPECT_TRUE(quads.empty());
  EXPECT_TRUE(text_incomplete().load());
  EXPECT_TRUE(d.cx->atlas.masks.empty());
  text_incomplete().store(false);
}

TEST(OutlineMasks, SpaceIsBlank) {
  DejaVu d(TextRenderMode::Outline);
  std::vector<GlyphQuad> quads;
  EXPECT_EQ(d.fetch(kSpace, 3, 20, quads).status, FetchStatus::NoPixels);
  EXPECT_EQ(d.fetch(kSpace, 3, 20, quads).status, FetchStatus::NoPixels);
  EXPECT_TRUE(quads.empty());
  EXPECT_EQ(d.cx->atlas.placements, 0u);
}

// With the renderer filling outline masks, the mask cache only reserves
// the slot and queues the fill.
TEST(OutlineMasks, GpuFillsAreQueued) {
  DejaVu d(TextRenderMode::OutlineExact);
  d.cx->atlas.gpu_fill_state = GpuFillState::GpuFills;
  std::vector<GlyphQuad> quads;
  const MaskFetch f = d.fetch(kH, 4, 30, quads);
  ASSERT_EQ(f.status, FetchStatus::Placed);
  ASSERT_EQ(quads.size(), 1u);
  ASSERT_EQ(d.cx->atlas.masks.size(), 1u);
  const MaskEntry& e = d.cx->atlas.masks.begin()->second;
  EXPECT_EQ(e.state, MaskState::FillQueued);
  const OutlineResult r = d.outline(kH);
  EXPECT_EQ(e.fill.record, r.first_texel);
  EXPECT_EQ(e.fill.mode, 1u);  // mode `OutlineExact`
  EXPECT_EQ(e.fill.pen_y, static_cast<float>(f.mask.top));
  EXPECT_EQ(e.slot.width, f.mask.width);
  const std::vector<PageFills> fills = d.cx->atlas.atlas_take_gpu_fills(FillTake::Gpu);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].records.size(), 1u);
  EXPECT_EQ(fills[0].records[0].params, e.fill);
}

// With the outline-glyph switch on, a glyph is drawn from its record: a
// kind-1 quad two pixels wider than the scaled bounds plus twice the
// radius, rounded outward; nothing is stored.
TEST(OutlineGlyphs, SwitchDrawsFromRecords) {
  DejaVu d(TextRenderMode::OutlineExact);
  d.cx->outline_glyphs = true;
  std::vector<GlyphQuad> quads;
  EXPECT_EQ(d.fetch(kH, 10.3f, 20, quads).status, FetchStatus::Passing);
  ASSERT_EQ(quads.size(), 1u);
  const GlyphQuad& q = quads[0];
  EXPECT_EQ(q.kind, GlyphQuadKind::Outline);
  const OutlineResult r = d.outline(kH);
  const float s = 16 / r.units_per_em;
  EXPECT_EQ(q.outline.record, r.first_texel);
  EXPECT_EQ(q.outline.scale, s);
  EXPECT_EQ(q.outline.radius, 0);
  EXPECT_EQ(q.outline.coverage_mode, 1u);
  EXPECT_EQ(q.outline.pen_x, 10.25f);
  EXPECT_EQ(q.outline.pen_y, 20);
  const float xfrac = 0.25f;
  EXPECT_EQ(q.width,
            std::ceil(r.bounds.xmax * s + 1 + xfrac) - std::floor(r.bounds.xmin * s - 1 + xfrac));
  EXPECT_EQ(q.x, 10 + std::floor(r.bounds.xmin * s - 1 + xfrac));
  EXPECT_EQ(q.text_offset, 7u);
  EXPECT_TRUE(d.cx->atlas.masks.empty());
  // A glyph without outline draws nothing and is not stored either.
  EXPECT_EQ(d.fetch(kSpace, 10, 20, quads).status, FetchStatus::Passing);
  EXPECT_EQ(quads.size(), 1u);
}

// `OutlineHinted` hints small whole sizes of upright glyphs with a record
// of the face's vertical fit; the quad reaches 1.5 px further up and down.
TEST(OutlineGlyphs, SmallTextIsHintedInModeThree) {
  struct Case {
    float size;
    uint8_t skew;
    bool hinted;
  };
  for (const Case c : {Case{12, 0, true}, Case{12.5f, 0, false}, Case{12, 12, false},
                       Case{18, 0, true}, Case{19, 0, false}}) {
    DejaVu d(TextRenderMode::OutlineHinted, c.size);
    d.font.skew = c.skew;
    d.cx->outline_glyphs = true;
    std::vector<GlyphQuad> quads;
    (void)d.fetch(kZ, 5, 20, quads);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].outline.hint != 0, c.hinted) << c.size << " " << int(c.skew);
    EXPECT_GT(quads[0].outline.radius, 0) << c.size;  // its darkening
  }
}

// The own rasteriser's vertical alignment puts the flat top of "T" on a
// whole pixel wherever the face's fit moves the cap height (at some sizes
// it leaves the band under the cap alone): its top row is then full, where
// unaligned it is partly covered.
TEST(VerticalAlignment, CapHeightLandsOnAWholePixel) {
  constexpr uint32_t kT = 55;
  DejaVu d(TextRenderMode::Grey);
  const textlayout::Face& face = d.cx->fonts.collection.face(0);
  const std::optional<FaceVerticalMetrics> metrics =
      face_vertical_metrics(face.data->bytes(), 0, face.hint_reference);
  ASSERT_TRUE(metrics);
  int moved = 0;
  for (int size = 7; size <= 18; ++size) {
    const std::optional<HintTransform> fit = fit_vertical_hint(*metrics, size, 0);
    ASSERT_TRUE(fit) << size;
    if (fit->ct != std::trunc(fit->ct)) continue;
    ++moved;
    for (const bool align : {true, false}) {
      GlyphAtlas atlas;
      VerticalMetricsCache cache;
      const GlyphRasterRequest request{.font = face.data->bytes(),
                                       .size = static_cast<float>(size),
                                       .glyph = kT,
                                       .face_key = {face.data->id(), 0, 0},
                                       .hint_reference = face.hint_reference};
      const PlacedMask m =
          rasterize_outline_mask(GlyphRasterConfig{false, false, align}, cache, atlas, request);
      ASSERT_EQ(m.format, MaskFormat::Alpha);
      uint8_t top = 0;
      for (uint32_t i = 0; i < m.width; ++i)
        top = std::max(top, atlas.page(m.page).texels[size_t{m.y} * 2048 + m.x + i]);
      // Bars under a pixel thick (10 px) fill their row to 0.9.
      if (align) {
        EXPECT_GE(top, 230) << size;
      } else {
        EXPECT_LT(top, 200) << size;
      }
    }
  }
  EXPECT_GE(moved, 5);
}

}  // namespace
}  // namespace tarn
