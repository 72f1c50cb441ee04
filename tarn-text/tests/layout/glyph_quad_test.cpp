#include "tarn-text/layout/glyph_quad.h"

#include <gtest/gtest.h>

#include <array>

namespace tarn {
namespace {

TEST(GlyphDevicePosition, PhaseGrids) {
  struct Case {
    float x, y, size;
    bool quarter;
    float offset_x, offset_y;
    DevicePosition expected;
  };
  const Case cases[] = {
      // 16 px: three phases, rounded down.
      {10.3f, 0, 16, false, 0, 0, {10, 0, 0, 0}},
      {10.4f, 0, 16, false, 0, 0, {10, 0, 20, 0}},
      // Quarters, halves upward.
      {10.3f, 0, 16, true, 0, 0, {10, 0, 15, 0}},
      {10.9f, 0, 16, true, 0, 0, {11, 0, 0, 0}},
      // The glyph's own y snaps to a pixel; the offset can add a quarter.
      {0, 7.6f, 16, false, 0, 0.3f, {0, 8, 0, 1}},
      {0, 7.4f, 16, false, 0, 0, {0, 7, 0, 0}},
      // 40 px: whole pixels, rounded down.
      {10.99f, 0, 40, false, 0, 0, {10, 0, 0, 0}},
      // The x offset moves by quarters after the grid.
      {10.0f, 0, 40, false, 0.3f, 0, {10, 0, 15, 0}},
      {10.0f, 0, 40, false, -0.3f, 0, {9, 0, 45, 0}},
      // Left of the origin the floor still rounds down.
      {-0.3f, -2.5f, 40, false, 0, 0, {-1, -3, 0, 0}},
      // No size: the finest grid of five phases.
      {10.5f, 0, 0, false, 0, 0, {10, 0, 24, 0}},
      {10.5f, 0, 6, false, 0, 0, {10, 0, 24, 0}},
      // Either sign, near and past the farthest pens placed in whole numbers,
      // and a glyph offset beyond a million sixtieths.
      {-10.3f, 0, 13, false, 0, 0, {-11, 0, 40, 0}},
      {-0.001f, 0, 13, false, 0, 0, {0, 0, 0, 0}},
      {-2.49f, 0, 10, false, 0, 0, {-3, 0, 30, 0}},
      {8191.9f, 0, 13, false, 0, 0, {8191, 0, 40, 0}},
      {8192.4f, 0, 13, false, 0, 0, {8192, 0, 20, 0}},
      {-8191.9f, 0, 16, true, 0, 0, {-8192, 0, 0, 0}},
      {-8192.4f, 0, 16, true, 0, 0, {-8193, 0, 30, 0}},
      {3.874f, 0, 20, true, -0.3f, 0, {3, 0, 45, 0}},
      {5.7f, 0, 13, false, 300000.0f, 0, {300005, 0, 40, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " size " << c.size);
    EXPECT_EQ(glyph_device_position(c.x, c.y, c.size, c.quarter, c.offset_x, c.offset_y),
              c.expected);
  }
}

TEST(GlyphDevicePosition, FarPositionsSaturate) {
  DevicePosition p = glyph_device_position(1e30f, -1e30f, 16, false, 0, 0);
  EXPECT_EQ(p.x, INT32_MAX);
  EXPECT_EQ(p.y, INT32_MIN);
}

TEST(GlyphInstanceKey, CoordinatesAsUnsigned) {
  EXPECT_EQ(glyph_instance_key(nullptr, 0), 0u);
  const std::array<int16_t, 2> coords{1, -1};
  EXPECT_EQ(glyph_instance_key(coords.data(), coords.size()), 31u + 65535u);
}

TEST(MaskQuad, RectAndAtlasPosition) {
  PlacedMask mask{5, 7, 31, 12, -2, 9, 3, MaskFormat::Subpixel};
  GlyphQuad quad = mask_quad(mask, 100, 50);
  EXPECT_EQ(quad.kind, GlyphQuadKind::Mask);
  EXPECT_EQ(quad.x, 98.0f);
  EXPECT_EQ(quad.y, 41.0f);
  EXPECT_EQ(quad.width, 10.0f);  // a 31-texel subpixel slot
  EXPECT_EQ(quad.height, 12.0f);
  EXPECT_EQ(quad.atlas_x, 5.0f);
  EXPECT_EQ(quad.atlas_y, 3.0f * 2048 + 7);
  EXPECT_EQ(quad.image, 0u);
  EXPECT_EQ(quad.format, MaskFormat::Subpixel);

  mask.format = MaskFormat::Alpha;
  EXPECT_EQ(mask_quad(mask, 100, 50).width, 31.0f);
}

}  // namespace
}  // namespace tarn
