/*
 * Checks how a glyph quad becomes the instance record that is drawn, field by field.
 * paint_glyph_color is tested directly with mask and outline quads. glyph_quad_draw_item is tested
 * through a context and an image atlas, where a quad with a nonzero image number takes the picture
 * path and other quads take the glyph path. The picture path alone places anything in the image
 * atlas.
 */
#include "tarn-text/paint/glyph_record.h"

#include <gtest/gtest.h>

#include "tarn-core/image.h"
#include "tarn-core/image_atlas.h"
#include "tarn-text/context.h"
#include "tarn-text/paint/span_ranges.h"

namespace tarn {
namespace {

const Vec4 kClip{5, 6, 300, 200};
const ClipFade kFade{{2, 0, -3, 0}, {3, 6, 303, 200}};

// The base quad that the tests alter one field at a time. Its atlas row is 3 × 2048 + 7, so it
// must come out as page 3 (params.z) and row 7 (uv.y).
GlyphQuad mask_glyph() {
  GlyphQuad quad;
  quad.x = 10;
  quad.y = 20;
  quad.width = 7;
  quad.height = 9;
  quad.atlas_x = 5;
  quad.atlas_y = 3 * 2048 + 7;
  quad.format = MaskFormat::Subpixel;
  return quad;
}

TEST(PaintGlyphColor, MaskGlyphFoldsTheAtlasRowIntoPages) {
  const Vec4 color{0.2f, 0.1f, 0, 0.5f};
  Instance record = paint_glyph_color(mask_glyph(), color, kClip, kFade);
  EXPECT_EQ(record.rect, (Vec4{10, 20, 7, 9}));
  EXPECT_EQ(record.fill, color);
  EXPECT_EQ(record.params, (Vec4{0, 2, 3, 1}));
  EXPECT_EQ(record.uv, (Vec4{5, 7, 0, 0}));
  EXPECT_EQ(record.radii, (Vec4{1, 0, 0, 0}));  // the subpixel format byte
  EXPECT_EQ(record.border, (Vec4{}));
  EXPECT_EQ(record.clip, kClip);
  EXPECT_EQ(record.fade, pack_clip_fade(kFade, kClip));

  GlyphQuad below = mask_glyph();
  // A negative row must give page 0, not a negative page.
  below.atlas_y = -4;
  EXPECT_EQ(paint_glyph_color(below, color, kClip, kFade).params.z, 0.0f);
}

TEST(PaintGlyphColor, OutlineGlyphCarriesItsOutline) {
  GlyphQuad quad = mask_glyph();
  quad.kind = GlyphQuadKind::Outline;
  // Without an atlas slot the page and uv stay zero; the eight outline values fill radii and
  // border instead, in their order.
  quad.atlas_x = quad.atlas_y = 0;
  quad.format = MaskFormat::Alpha;
  quad.outline = {12.25f, 30.5f, 0.0078125f, 1, 17, 3, 0.75f, 2};
  Instance record = paint_glyph_color(quad, {0, 0, 0, 1}, kClip, kFade);
  EXPECT_EQ(record.radii, (Vec4{12.25f, 30.5f, 0.0078125f, 1}));
  EXPECT_EQ(record.border, (Vec4{17, 3, 0.75f, 2}));
  EXPECT_EQ(record.uv, (Vec4{}));
  EXPECT_EQ(record.params, (Vec4{0, 2, 0, 1}));
}

// Holds a context with two inline images, of which the first alone can be drawn, and an image
// atlas that starts empty for each test.
class DrawItem : public ::testing::Test {
 protected:
  void SetUp() override {
    cx_ = TextContext::empty();
    // The second picture has no pixels yet.
    cx_->inline_images.resize(2);
    // 2 × 2 pixels of four bytes each make the 16 bytes.
    cx_->inline_images[0].set_pixels(2, 2, std::vector<uint8_t>(16, 255), true);
  }
  std::unique_ptr<TextContext> cx_;
  ImageAtlas atlas_;
};

TEST_F(DrawItem, GlyphAlwaysGivesAKindTwoRecordWithTheContrastExponent) {
  struct Case {
    TextRenderMode mode;
    Vec4 color;
  };
  // The last row has a fully transparent colour, which must still give a record.
  const Case cases[] = {{TextRenderMode::Outline, {0, 0, 0, 1}},
                        {TextRenderMode::GreyContrast, {1, 1, 1, 1}},
                        {TextRenderMode::Grey, {0, 0, 0, 1}},
                        {TextRenderMode::SystemGrey, {0, 0, 0, 1}},
                        {TextRenderMode::Outline, {}}};
  for (const Case& c : cases) {
    // The setter returns the mode in force, so a mode that was not taken up stops the test here
    // rather than giving a wrong exponent below.
    ASSERT_EQ(cx_->set_text_render_mode(c.mode), c.mode);
    std::optional<Instance> record =
        glyph_quad_draw_item(mask_glyph(), *cx_, &atlas_, c.color, kClip, kFade);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->params.y, 2.0f);
    EXPECT_EQ(record->params.w,
              text_contrast_for_color(c.mode, {c.color.x, c.color.y, c.color.z, c.color.w}));
  }
  cx_->set_text_render_mode(TextRenderMode::Outline);
  // A literal value for black text, because the loop compares only with text_contrast_for_color
  // and would not notice a change inside that function.
  EXPECT_FLOAT_EQ(
      glyph_quad_draw_item(mask_glyph(), *cx_, &atlas_, {0, 0, 0, 1}, kClip, kFade)->params.w,
      1.12f);
  EXPECT_TRUE(atlas_.placements.empty());
}

TEST_F(DrawItem, InlineImageAtHalfOpacityKeepsItsColours) {
  GlyphQuad quad = mask_glyph();
  quad.image = 1;  // number 1 is the first entry
  std::optional<Instance> record =
      glyph_quad_draw_item(quad, *cx_, &atlas_, {0.5f, 0.25f, 0, 0.5f}, kClip, kFade);
  ASSERT_TRUE(record);
  ASSERT_EQ(atlas_.placements.size(), 1u);
  EXPECT_TRUE(atlas_.placements.contains({cx_->inline_images[0].id(), 0}));
  EXPECT_EQ(record->rect, (Vec4{10, 20, 7, 9}));
  // Red and green of the text colour are dropped and just its alpha of 0.5 is kept, so the picture
  // fades with the text but is not tinted by it.
  EXPECT_EQ(record->fill, (Vec4{0, 0, 0, 0.5f}));
  EXPECT_EQ(record->params, (Vec4{0, 7, 1, 1}));
  // The footprint in uv.z and uv.w is the picture's own 2 × 2 pixels, while rect keeps the quad's
  // 7 × 9.
  EXPECT_EQ(record->uv, (Vec4{0, 0, 2, 2}));
  EXPECT_EQ(record->radii, (Vec4{}));
  EXPECT_EQ(record->border, (Vec4{}));
  EXPECT_EQ(record->clip, kClip);
  EXPECT_EQ(record->fade, pack_clip_fade(kFade, kClip));
}

TEST_F(DrawItem, ImageNotYetPlacedDrawsNothing) {
  GlyphQuad quad = mask_glyph();
  // Number 2 is the entry without pixels. It gives no record and takes no atlas space, with or
  // without an atlas.
  quad.image = 2;
  EXPECT_FALSE(glyph_quad_draw_item(quad, *cx_, &atlas_, {0, 0, 0, 1}, kClip, kFade));
  EXPECT_FALSE(glyph_quad_draw_item(quad, *cx_, nullptr, {0, 0, 0, 1}, kClip, kFade));
  EXPECT_TRUE(atlas_.placements.empty());
}

TEST_F(DrawItem, ImageNumberBeyondTheTableStops) {
  // Other tests of the binary may have started the ICU warm-up thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  GlyphQuad quad = mask_glyph();
  // Image numbers count from 1 and the table has two entries, so 3 is the first number past its
  // end.
  quad.image = 3;
  EXPECT_DEATH((void)glyph_quad_draw_item(quad, *cx_, &atlas_, {0, 0, 0, 1}, kClip, kFade),
               "index out of range");
}

}  // namespace
}  // namespace tarn
