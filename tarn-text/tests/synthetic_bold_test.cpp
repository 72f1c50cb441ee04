/*
 * Checks synthetic bold glyph masks against outline boxes measured separately with FreeType. The
 * fixture loads one font file and opens a FreeType face on its bytes, and the rasteriser under
 * test reads the same bytes. Tests compare the size and position of the mask with the box grown by
 * the stroke width, look at coverage inside a stem, and then try slants, offsets and input that
 * must give no mask.
 */
#include "tarn-text/raster/synthetic_bold.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include <cmath>

#include "platform/textlayout/font_data.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

// The fixture needs this font file at this path; without it SetUp fails and the test bodies do not
// run.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The unhinted outline box of a glyph at a size, in pixels, read straight
// from FreeType as the reference the emboldened mask must grow from.
struct Box {
  // Fractions of a pixel are kept, and y grows upwards from the baseline as in FreeType.
  double x_min, y_min, x_max, y_max;
};

class SyntheticBold : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::use_private_font_folder();
    auto data = textlayout::FontData::read_file(kDejaVu);
    ASSERT_TRUE(data.has_value());
    font_ = *data;
    ASSERT_EQ(FT_Init_FreeType(&lib_), 0);
    // FreeType does not copy a memory font, so font_ has to keep the bytes alive until the face is
    // closed.
    ASSERT_EQ(FT_New_Memory_Face(lib_, font_->bytes().data(),
                                 static_cast<FT_Long>(font_->bytes().size()), 0, &face_),
              0);
  }
  // GoogleTest also calls this after a fatal failure in SetUp, hence the null checks. The face
  // goes first, since closing the library destroys the faces it still owns.
  void TearDown() override {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (lib_ != nullptr) FT_Done_FreeType(lib_);
  }
  uint16_t glyph(char32_t c) const { return static_cast<uint16_t>(FT_Get_Char_Index(face_, c)); }
  Box outline_box(uint16_t g, float size) const {
    // FreeType takes sizes in 1/64 of a point, and at 72 dpi a point is a pixel. This changes the
    // size of the shared face, so the box is read out at once.
    FT_Set_Char_Size(face_, 0, std::lround(size * 64.0f), 72, 72);
    EXPECT_EQ(FT_Load_Glyph(face_, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    FT_BBox b;
    // The control box can be larger than the ink of a curved glyph, but for outlines made of
    // straight lines, like those used here, both are the same.
    FT_Outline_Get_CBox(&face_->glyph->outline, &b);
    return {b.xMin / 64.0, b.yMin / 64.0, b.xMax / 64.0, b.yMax / 64.0};
  }
  // Takes the slant before the offsets, whereas rasterize_synthetic_bold takes it last.
  std::optional<GlyphMask> bold(uint16_t g, float size, uint8_t oblique = 0, float dx = 0,
                                float dy = 0) const {
    return rasterize_synthetic_bold(font_->bytes(), 0, {}, g, size, dx, dy, oblique);
  }

  textlayout::FontDataRef font_;
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST(SyntheticBoldWidth, FollowsSize) {
  struct Case {
    float size, width;
  };
  // The width is 1/24 of the size up to 9 and 1/32 from 36 on, with the ratio sliding linearly
  // between them. Size 12 is 3/27 = 1/9 of the way, so it loses a ninth of the difference 1/96 and
  // gets about 0.486.
  for (const Case c :
       {Case{6, 0.25f}, Case{9, 0.375f}, Case{12, 12 * (1 / 24.0f - (1 / 9.0f) / 96)},
        Case{36, 1.125f}, Case{48, 1.5f}, Case{96, 3.0f}}) {
    EXPECT_NEAR(synthetic_bold_stroke_width(c.size), c.width, 1e-5) << c.size;
  }
  EXPECT_NEAR(synthetic_bold_stroke_width(12), 0.486f, 1e-3);
}

// A sans-serif "I" and "l" are plain rectangles, so stroking with right-angle
// miters grows their box by exactly half the stroke width on every side.
TEST_F(SyntheticBold, BoxGrowsByHalfTheStrokeWidthEachSide) {
  for (const char32_t c : {U'I', U'l'}) {
    for (const float size : {12.0f, 24.0f, 48.0f, 96.0f}) {
      const Box box = outline_box(glyph(c), size);
      const double half = synthetic_bold_stroke_width(size) / 2.0;
      std::optional<GlyphMask> mask = bold(glyph(c), size);
      ASSERT_TRUE(mask.has_value());
      SCOPED_TRACE(::testing::Message() << "size " << size);
      // Edges round outwards to whole pixels, so that partly covered ones stay in the mask: a left
      // edge at 2.3 with half a stroke of 0.75 gives floor(1.55) = 1.
      EXPECT_EQ(mask->left, static_cast<int32_t>(std::floor(box.x_min - half)));
      EXPECT_EQ(mask->top, static_cast<int32_t>(std::ceil(box.y_max + half)));
      EXPECT_EQ(mask->width,
                static_cast<uint32_t>(std::ceil(box.x_max + half) - std::floor(box.x_min - half)));
      EXPECT_EQ(mask->height,
                static_cast<uint32_t>(std::ceil(box.y_max + half) - std::floor(box.y_min - half)));
      ASSERT_EQ(mask->coverage.size(), size_t{mask->width} * mask->height);
    }
  }
}

// The fill is merged into the stroke band, so the stem is solid through.
TEST_F(SyntheticBold, StemIsSolidInside) {
  std::optional<GlyphMask> mask = bold(glyph(U'I'), 96);
  ASSERT_TRUE(mask.has_value());
  // The middle row stays clear of the blended pixels at the top and bottom of the letter.
  const uint32_t row = mask->height / 2;
  uint32_t solid = 0;
  for (uint32_t x = 0; x < mask->width; ++x)
    solid += mask->coverage[row * mask->width + x] == 255 ? 1 : 0;
  const Box box = outline_box(glyph(U'I'), 96);
  const double stem = box.x_max - box.x_min + synthetic_bold_stroke_width(96);
  // The stem may start anywhere within a pixel, so its two edge pixels can be partial: a stem of
  // 12.5 pixels has at least 11 solid ones.
  EXPECT_GE(solid, static_cast<uint32_t>(stem) - 1);
  EXPECT_LE(solid, static_cast<uint32_t>(std::ceil(stem)));
}

TEST_F(SyntheticBold, ObliqueSlantsAndOffsetsShift) {
  const uint16_t i = glyph(U'I');
  std::optional<GlyphMask> upright = bold(i, 48);
  std::optional<GlyphMask> slanted = bold(i, 48, 12);
  ASSERT_TRUE(upright && slanted);
  const Box box = outline_box(i, 48);
  // The factor is the tangent of 12 degrees, the sideways shift per pixel of height. The tolerance
  // allows for both widths being rounded to whole pixels.
  const double lean = (box.y_max - box.y_min) * 0.21255656;
  EXPECT_NEAR(double(slanted->width) - double(upright->width), lean, 1.5);
  EXPECT_EQ(slanted->height, upright->height);

  std::optional<GlyphMask> shifted = bold(i, 48, 0, 10.0f, 10.0f);
  ASSERT_TRUE(shifted);
  // Whole-pixel offsets only move the mask and leave its coverage as it was. The top is measured
  // upwards, so a positive dy lowers it.
  EXPECT_EQ(shifted->left, upright->left + 10);
  EXPECT_EQ(shifted->top, upright->top - 10);
  EXPECT_EQ(shifted->coverage, upright->coverage);
}

TEST_F(SyntheticBold, NothingToDrawGivesNone) {
  struct Case {
    uint16_t glyph;
    float size;
  };
  // NaN has a case of its own because every ordered comparison with it is false, so a test for
  // sizes of zero or less would let it through.
  for (const Case c : {Case{glyph(U' '), 24}, Case{glyph(U'I'), 0}, Case{glyph(U'I'), -5},
                       Case{glyph(U'I'), NAN}, Case{60000, 24}}) {
    EXPECT_FALSE(bold(c.glyph, c.size).has_value()) << c.glyph << " " << c.size;
  }
}

TEST_F(SyntheticBold, OutsideInputNeverCrashes) {
  const std::vector<uint8_t> junk(64, 0xAB);
  EXPECT_FALSE(rasterize_synthetic_bold(junk, 0, {}, 1, 24, 0, 0, 0).has_value());
  // The file holds a single face, so index 7 does not exist.
  EXPECT_FALSE(rasterize_synthetic_bold(font_->bytes(), 7, {}, glyph(U'I'), 24, 0, 0, 0));
  const std::vector<uint16_t> coords{0x4000, 0xC000, 0x1234};
  // The font has no variation axes; coordinates given anyway must not keep the glyph from being
  // drawn.
  EXPECT_TRUE(
      rasterize_synthetic_bold(font_->bytes(), 0, coords, glyph(U'I'), 24, 0, 0, 0).has_value());
  // A slant near 90 degrees or a huge size asks for masks beyond any screen.
  EXPECT_FALSE(bold(glyph(U'I'), 24, 90).has_value());
  EXPECT_FALSE(bold(glyph(U'I'), 60000).has_value());
  EXPECT_FALSE(bold(glyph(U'I'), 24, 0, INFINITY, 0).has_value());
  // Goes through slants over the whole range of the 8-bit parameter, including 90 and angles
  // beyond it. The results are ignored, since returning at all is what is tested.
  for (int oblique = 0; oblique < 256; oblique += 15)
    (void)bold(glyph(U'I'), 24, static_cast<uint8_t>(oblique));
}

}  // namespace
}  // namespace tarn
