#include "tarn-text/raster/colr.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "morvex_paths.h"
#include "platform/textlayout/font_data.h"
#include "tarn-text/atlas/mask_cache.h"
#include "tarn-text/context.h"
#include "tarn-text/outline/freetype.h"
#include "tarn-text/raster/colr_canvas.h"

namespace tarn {
namespace {

// tools/make_colr_fixture.py: 1000 units per em, shapes on multiples of 100
// units, so at 10 px every shape covers whole pixels. Palette 0 holds red,
// blue, green.
constexpr const char* kFixture = MORVEX_SOURCE_DIR "/tarn-text/tests/fixtures/colr_v1.ttf";

using Px = std::array<uint8_t, 4>;
constexpr Px kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kNone{0, 0, 0, 0};

class ColrFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto data = textlayout::FontData::read_file(kFixture);
    ASSERT_TRUE(data);
    font_ = new std::shared_ptr<const textlayout::FontData>(*data);
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }
  static std::span<const uint8_t> bytes() { return (*font_)->bytes(); }
  static uint32_t glyph(const char* name) {
    FT_Face raw = nullptr;
    EXPECT_EQ(FT_New_Memory_Face(freetype::thread_library(), bytes().data(),
                                 static_cast<FT_Long>(bytes().size()), 0, &raw),
              0);
    freetype::Face face(raw);
    const uint32_t id = FT_Get_Name_Index(raw, const_cast<char*>(name));
    EXPECT_NE(id, 0u) << name;
    return id;
  }
  static std::optional<ColorGlyphImage> paint(const char* name, float size = 10) {
    return rasterise_colour_glyph(bytes(), 0, glyph(name), size, {});
  }
  static Px at(const ColorGlyphImage& image, uint32_t x, uint32_t y) {
    const size_t i = (size_t{y} * image.image.width + x) * 4;
    const std::vector<uint8_t>& p = image.image.pixels;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
  }
  static inline std::shared_ptr<const textlayout::FontData>* font_ = nullptr;
};

TEST_F(ColrFixture, ClipBoxGivesTheCanvas) {
  const std::optional<ColorGlyphImage> image = paint("solid");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->image.width, 10u);
  EXPECT_EQ(image->image.height, 10u);
  EXPECT_EQ(image->left, 0);
  EXPECT_EQ(image->top, 10);
  EXPECT_TRUE(image->image.premultiplied);
  for (uint32_t y = 0; y < 10; ++y) {
    for (uint32_t x = 0; x < 10; ++x)
      EXPECT_EQ(at(*image, x, y), kRed) << x << "," << y;
  }
}

// Pixel centres in font units: x = (px + 0.5) × 100, y = (9.5 − py) × 100.
// A gradient samples 64 colours; t picks sample round(63t), f = j / 63, and
// a channel c becomes the byte trunc(255c + 0.5).
TEST_F(ColrFixture, GradientsAgainstHandComputedPixels) {
  struct Case {
    const char* glyph;
    uint32_t x, y;
    Px expected;
  };
  const Case cases[] = {
      // Linear from x = 0 to 1000: t = 0.05 → j = 3; t = 0.45 → 28; t = 0.95 → 60.
      {"linear", 0, 0, {243, 0, 12, 255}},
      {"linear", 4, 7, {142, 0, 113, 255}},
      {"linear", 9, 9, {12, 0, 243, 255}},
      // p1 = (1000, 1000) with p2 straight above p0: colour lines stay
      // vertical, so the gradient is the one above.
      {"linear_p2", 0, 0, {243, 0, 12, 255}},
      {"linear_p2", 4, 7, {142, 0, 113, 255}},
      // Radial around (500, 500) out to 500: (450, 550) is 70.7 away, t = 0.141 → j = 9;
      // (250, 550) is 255 away, t = 0.510 → j = 32; the corner lies past the circle.
      {"radial", 4, 4, {219, 0, 36, 255}},
      {"radial", 2, 4, {125, 0, 130, 255}},
      {"radial", 0, 0, {0, 0, 255, 255}},
      // Sweep counter-clockwise from 0° to 90°: (950, 550) at 6.34°, t = 0.070 → j = 4;
      // (550, 950) at 83.66°, t = 0.930 → j = 59; below the centre at 315° and
      // left of it at 173.7°, both past the end.
      {"sweep", 9, 4, {239, 0, 16, 255}},
      {"sweep", 5, 0, {16, 0, 239, 255}},
      {"sweep", 9, 9, {0, 0, 255, 255}},
      {"sweep", 0, 4, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    const std::optional<ColorGlyphImage> image = paint(c.glyph);
    ASSERT_TRUE(image) << c.glyph;
    EXPECT_EQ(at(*image, c.x, c.y), c.expected) << c.glyph << " " << c.x << "," << c.y;
  }
}

TEST_F(ColrFixture, LayersCompositesAndTransforms) {
  struct Case {
    const char* glyph;
    Px left_top, right_top, left_bottom, right_bottom;  // pixels (2,2), (7,2), (2,7), (7,7)
  };
  // Blue at alpha 0.5 over red: (0.5, 0, 0.5, 1).
  constexpr Px kHalf{128, 0, 128, 255};
  const Case cases[] = {
      // A layer list that paints another colour glyph after its own layer.
      {"nested", kHalf, kRed, kHalf, kRed},
      // Blue left half kept only where the green top half lies.
      {"composite", kBlue, kNone, kNone, kNone},
      // The green left half moved right by 500 units.
      {"translate", kNone, kGreen, kNone, kGreen},
      // The green left half turned 90° counter-clockwise about the centre.
      {"rotate", kNone, kNone, kGreen, kGreen},
      // Version 0 layers: red square, then green left half.
      {"v0", kGreen, kRed, kGreen, kRed},
  };
  for (const Case& c : cases) {
    const std::optional<ColorGlyphImage> image = paint(c.glyph);
    ASSERT_TRUE(image) << c.glyph;
    EXPECT_EQ(at(*image, 2, 2), c.left_top) << c.glyph;
    EXPECT_EQ(at(*image, 7, 2), c.right_top) << c.glyph;
    EXPECT_EQ(at(*image, 2, 7), c.left_bottom) << c.glyph;
    EXPECT_EQ(at(*image, 7, 7), c.right_bottom) << c.glyph;
  }
}

// Skews lean counter-clockwise in font space (y up): x' = x − tan(45°)·y
// leans the green left half right as it rises; y' = y + tan(45°)·x raises it
// towards the right. Pixels wholly inside or outside the moved shapes.
TEST_F(ColrFixture, ScaleAndSkew) {
  struct Case {
    const char* glyph;
    uint32_t x, y;
    Px expected;
  };
  const Case cases[] = {
      // The square halved towards the origin: the lower left quarter.
      {"scale", 2, 7, kGreen},
      {"scale", 7, 7, kNone},
      {"scale", 2, 2, kNone},
      // 0 <= x + y <= 500 holds at (150, 50), fails at (50, 750), (650, 350)
      // and (750, 250).
      {"skew_x", 1, 9, kGreen},
      {"skew_x", 0, 2, kNone},
      {"skew_x", 6, 6, kNone},
      {"skew_x", 7, 7, kNone},
      // 0 <= y − x holds at (450, 950), fails at (450, 50).
      {"skew_y", 4, 0, kGreen},
      {"skew_y", 4, 9, kNone},
  };
  for (const Case& c : cases) {
    const std::optional<ColorGlyphImage> image = paint(c.glyph);
    ASSERT_TRUE(image) << c.glyph;
    EXPECT_EQ(at(*image, c.x, c.y), c.expected) << c.glyph << " " << c.x << "," << c.y;
  }
}

TEST_F(ColrFixture, WithoutAClipBoxTheCanvasSpansTheAdvanceAndAQuarterEmBelow) {
  const std::optional<ColorGlyphImage> image = paint("noclip", 20);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->image.width, 20u);
  EXPECT_EQ(image->image.height, 25u);
  EXPECT_EQ(image->top, 20);
  EXPECT_EQ(image->left, 0);
  EXPECT_EQ(at(*image, 3, 19), kRed);
  EXPECT_EQ(at(*image, 3, 20), kNone);
}

TEST_F(ColrFixture, CanvasSidesUpTo1024Pixels) {
  EXPECT_TRUE(paint("solid", 1024));
  EXPECT_FALSE(paint("solid", 1025));
  EXPECT_FALSE(paint("solid", 0));
}

// Each of these would recurse forever or stack a full-canvas layer per
// nesting level; the walk stops and the glyph has no image.
TEST_F(ColrFixture, CyclesAndNestingPastTheCapsGiveNoImage) {
  for (const char* name : {"cycle_a", "cycle_b", "deep", "layers"})
    EXPECT_FALSE(paint(name)) << name;
  // The tail of the deep chain is within the cap.
  EXPECT_TRUE(paint("deep_60"));
}

// 255 full-canvas layers, each a clip and a fill: about 5 million pixels
// at 100 px, within the budget; 82 million at 400 px, past it.
TEST_F(ColrFixture, APaintGraphPastThePixelBudgetGivesNoImage) {
  EXPECT_TRUE(paint("busy", 100));
  EXPECT_FALSE(paint("busy", 400));
}

// The font with its COLR table cut to `length` bytes in the table
// directory: every offset that now points past the end must be refused.
TEST_F(ColrFixture, ATruncatedColrTableGivesNoImageWhereItsDataIsCut) {
  std::vector<uint8_t> font(bytes().begin(), bytes().end());
  const auto u16 = [&](size_t at) { return static_cast<uint32_t>(font[at] << 8 | font[at + 1]); };
  size_t record = 0;
  for (uint32_t i = 0; i < u16(4); ++i) {
    if (std::memcmp(&font[12 + 16 * i], "COLR", 4) == 0) record = 12 + 16 * i;
  }
  ASSERT_NE(record, 0u);
  const uint32_t full = u16(record + 12) << 16 | u16(record + 14);
  struct Case {
    uint32_t length;
    bool v1, v0;
  };
  // 13 bytes: shorter than a header; 34: the version 1 header alone, so the
  // layer records and the base glyph list lie outside; 60: the version 0
  // records are whole, the base glyph list begins but is cut.
  for (const Case c : {Case{13, false, false}, Case{34, false, false}, Case{60, false, true},
                       Case{full, true, true}}) {
    for (int b = 0; b < 4; ++b)
      font[record + 12 + b] = static_cast<uint8_t>(c.length >> (24 - 8 * b));
    for (const char* name : {"solid", "nested", "composite", "sweep"})
      EXPECT_EQ(rasterise_colour_glyph(font, 0, glyph(name), 10, {}).has_value(), c.v1)
          << name << " " << c.length;
    EXPECT_EQ(rasterise_colour_glyph(font, 0, glyph("v0"), 10, {}).has_value(), c.v0) << c.length;
  }
}

TEST_F(ColrFixture, OutlineGlyphsAndOtherFontsHaveNoColourImage) {
  EXPECT_FALSE(paint("square"));
  auto dejavu = textlayout::FontData::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(dejavu);
  EXPECT_FALSE(rasterise_colour_glyph((*dejavu)->bytes(), 0, 36, 16, {}));
}

TEST_F(ColrFixture, TheMaskCacheDrawsAColrGlyphAsAnImageThenServesItFromTheImageMap) {
  std::unique_ptr<TextContext> cx = TextContext::empty();
  GlyphRunFont font;
  font.data = *font_;
  font.font_id = (*font_)->id();
  font.size = 10;
  std::vector<GlyphQuad> quads;
  const uint32_t solid = glyph("solid");
  EXPECT_EQ(cx->mask_cache()
                ->fetch(cx->glyph_draw(), font, {}, solid,
                        glyph_pen(cx->glyph_draw(), 4.3f, 30, font.size), 1, 0, 2, quads)
                .status,
            FetchStatus::Passing);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].image, 1u);
  EXPECT_EQ(quads[0].x, 4);
  EXPECT_EQ(quads[0].y, 20);
  EXPECT_EQ(quads[0].width, 10);
  EXPECT_EQ(quads[0].height, 10);
  ASSERT_EQ(cx->inline_images.size(), 1u);
  const LiveImageState image = *cx->inline_images[0].state();
  EXPECT_EQ((Px{image.rgba[0], image.rgba[1], image.rgba[2], image.rgba[3]}), kRed);

  quads.clear();
  EXPECT_EQ(cx->mask_cache()
                ->fetch(cx->glyph_draw(), font, {}, solid,
                        glyph_pen(cx->glyph_draw(), 40, 30, font.size), 1, 0, 0, quads)
                .status,
            FetchStatus::Passing);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(cx->color_glyphs().registered, 1u);
  EXPECT_TRUE(cx->atlas.masks.empty());
}

// The painter alone, on a 4 × 4 canvas in pixel units with palette red,
// blue. A fake outline source draws glyph g as the square 0..g.
class Painter : public ::testing::Test {
 protected:
  static ColrCanvas canvas(ColrTransform base = {}) {
    ColrPalette palette{{0, 0, 255, 255, 255, 0, 0, 255}, 0};
    return ColrCanvas(4, 4, base, palette, [](uint32_t g, GlyphOutlineSink& sink) {
      const float s = static_cast<float>(g);
      sink.move_to(0, 0);
      sink.line_to(s, 0);
      sink.line_to(s, s);
      sink.line_to(0, s);
      sink.close();
      return true;
    });
  }
  static PremulRgba pixel(const ColrCanvas& c, uint32_t x, uint32_t y) {
    return c.top_layer().pixels[size_t{y} * 4 + x];
  }
  static std::vector<ColrStop> red_to_blue() { return {{0, 0, 1}, {1, 1, 1}}; }
};

TEST_F(Painter, DegenerateGradientsPaintTheirFirstStop) {
  const PremulRgba red{1, 0, 0, 1};
  {
    ColrCanvas c = canvas();
    c.fill(ColrLinear{ColrExtend::Pad, {1, 1}, {1, 1}, red_to_blue()});
    EXPECT_EQ(pixel(c, 3, 3), red);
  }
  {
    ColrCanvas c = canvas();
    c.fill(ColrSweep{ColrExtend::Pad, {2, 2}, 45, 45, red_to_blue()});
    EXPECT_EQ(pixel(c, 0, 3), red);
    EXPECT_EQ(pixel(c, 3, 0), red);
  }
}

TEST_F(Painter, ExtendModes) {
  EXPECT_FLOAT_EQ(extend_gradient(ColrExtend::Reflect, 1.25f), 0.75f);
  EXPECT_FLOAT_EQ(extend_gradient(ColrExtend::Reflect, -0.25f), 0.25f);
  EXPECT_FLOAT_EQ(extend_gradient(ColrExtend::Repeat, 1.25f), 0.25f);
  EXPECT_FLOAT_EQ(extend_gradient(ColrExtend::Pad, 1.25f), 1.0f);
  EXPECT_FLOAT_EQ(extend_gradient(ColrExtend::Pad, -0.25f), 0.0f);
}

TEST_F(Painter, SingularTransformPaintsNothing) {
  ColrCanvas c = canvas();
  c.push_transform({0, 0, 0, 0, 1, 1});
  c.fill(ColrSolid{0, 1});
  for (const PremulRgba& p : c.top_layer().pixels)
    EXPECT_EQ(p, PremulRgba{});
}

TEST_F(Painter, TheFirstClipAndTransformStay) {
  ColrCanvas c = canvas({2, 0, 0, 2, 0, 0});
  c.pop_transform();
  c.pop_clip();
  EXPECT_EQ(c.transform(), (ColrTransform{2, 0, 0, 2, 0, 0}));
  EXPECT_TRUE(c.clip().unmasked);
  EXPECT_EQ(c.clip().x1, 4);
}

TEST_F(Painter, ClipsNestAndGlyphFillsUseTheirOwnClip) {
  ColrCanvas c = canvas();
  c.push_glyph_clip(3);
  c.push_box_clip(1, 1, 100, 100);
  EXPECT_EQ(c.clip().x0, 1);
  EXPECT_EQ(c.clip().x1, 3);
  c.fill(ColrSolid{1, 0.5f});
  EXPECT_EQ(pixel(c, 0, 0), PremulRgba{});
  EXPECT_EQ(pixel(c, 2, 2), (PremulRgba{0, 0, 0.5f, 0.5f}));
  EXPECT_EQ(pixel(c, 3, 3), PremulRgba{});
  c.pop_clip();
  c.pop_clip();
  // Palette index 7 lies outside the palette: black at the given alpha.
  c.fill_glyph(1, std::nullopt, ColrSolid{7, 1});
  EXPECT_EQ(pixel(c, 0, 0), (PremulRgba{0, 0, 0, 1}));
  EXPECT_EQ(pixel(c, 1, 0), PremulRgba{});
}

TEST_F(Painter, LayersCompositeWithTheModeTheyWerePushedWith) {
  ColrCanvas c = canvas();
  c.fill(ColrSolid{0, 1});
  c.push_layer(static_cast<uint8_t>(CompositeMode::DestinationOut));
  c.fill_glyph(2, std::nullopt, ColrSolid{1, 1});
  c.pop_layer_with_mode(static_cast<uint8_t>(CompositeMode::SourceOver));
  EXPECT_EQ(pixel(c, 1, 1), PremulRgba{});
  EXPECT_EQ(pixel(c, 3, 3), (PremulRgba{1, 0, 0, 1}));
  EXPECT_EQ(c.layer_count(), 1u);
  c.pop_layer();
  EXPECT_EQ(c.layer_count(), 1u);
  EXPECT_EQ(pixel(c, 3, 3), (PremulRgba{1, 0, 0, 1}));
}

TEST(ColorLayers, PopCompositesByMode) {
  const PremulRgba s{0.4f, 0.2f, 0, 0.5f}, d{0, 0.3f, 0.6f, 0.75f};
  struct Case {
    uint8_t mode;
    PremulRgba expected;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0}},
      {1, s},
      {2, d},
      {3, {0.4f, 0.35f, 0.3f, 0.875f}},
      {4, {0.1f, 0.35f, 0.6f, 0.875f}},
      {5, {0.3f, 0.15f, 0, 0.375f}},
      {6, {0, 0.15f, 0.3f, 0.375f}},
      {7, {0.1f, 0.05f, 0, 0.125f}},
      {8, {0, 0.15f, 0.3f, 0.375f}},
      {9, {0.3f, 0.3f, 0.3f, 0.75f}},
      {10, {0.1f, 0.2f, 0.3f, 0.5f}},
      {11, {0.1f, 0.2f, 0.3f, 0.5f}},
      {12, {0.4f, 0.5f, 0.6f, 1}},
      {13, {0.4f, 0.44f, 0.6f, 0.875f}},
      {23, {0.1f, 0.26f, 0.3f, 0.875f}},
      // Blend modes this painter does not do act as source-over.
      {14, {0.4f, 0.35f, 0.3f, 0.875f}},
      {24, {0.4f, 0.35f, 0.3f, 0.875f}},
      {200, {0.4f, 0.35f, 0.3f, 0.875f}},
  };
  for (const Case& c : cases) {
    std::vector<ColorLayer> layers{{{d}, 3}, {{s}, c.mode}};
    pop_color_layer(layers);
    ASSERT_EQ(layers.size(), 1u);
    const PremulRgba& got = layers[0].pixels[0];
    EXPECT_NEAR(got.r, c.expected.r, 1e-6) << int{c.mode};
    EXPECT_NEAR(got.g, c.expected.g, 1e-6) << int{c.mode};
    EXPECT_NEAR(got.b, c.expected.b, 1e-6) << int{c.mode};
    EXPECT_NEAR(got.a, c.expected.a, 1e-6) << int{c.mode};
  }
}

TEST(ColorLayers, PopEdgeCases) {
  const PremulRgba s{1, 0, 0, 1}, d{0, 1, 0, 1};
  std::vector<ColorLayer> single{{{d}, 3}};
  pop_color_layer(single);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].pixels[0], d);
  // A longer popped layer touches only the lower layer's pixels; a shorter
  // one leaves the rest alone.
  std::vector<ColorLayer> longer{{{d}, 3}, {{s, s, s}, 1}};
  pop_color_layer(longer);
  EXPECT_EQ(longer[0].pixels, std::vector<PremulRgba>{s});
  std::vector<ColorLayer> shorter{{{d, d}, 3}, {{s}, 1}};
  pop_color_layer(shorter);
  EXPECT_EQ(shorter[0].pixels, (std::vector<PremulRgba>{s, d}));
}

TEST(GlyphOutlineSink, StoresTransformedSegmentsByKind) {
  GlyphOutlineSink sink;
  sink.column_x = {2, 0};
  sink.column_y = {0, -1};
  sink.translation = {10, 20};
  sink.move_to(1, 1);
  sink.quad_to(2, 3, 4, 5);
  sink.curve_to(1, 0, 0, 1, 1, 1);
  sink.close();
  ASSERT_EQ(sink.segments.size(), 4u);
  EXPECT_EQ(sink.segments[0].kind, GlyphSegmentKind::Move);
  EXPECT_EQ(sink.segments[1].kind, GlyphSegmentKind::Quad);
  EXPECT_EQ(static_cast<uint32_t>(sink.segments[1].kind), 3u);
  const float quad[6] = {14, 17, 18, 15, 0, 0};
  EXPECT_EQ(std::memcmp(sink.segments[1].v, quad, sizeof quad), 0);
  EXPECT_EQ(static_cast<uint32_t>(sink.segments[2].kind), 2u);
  const float cubic[6] = {12, 20, 10, 19, 12, 19};
  EXPECT_EQ(std::memcmp(sink.segments[2].v, cubic, sizeof cubic), 0);
  EXPECT_EQ(sink.segments[3].kind, GlyphSegmentKind::Close);
}

}  // namespace
}  // namespace tarn
