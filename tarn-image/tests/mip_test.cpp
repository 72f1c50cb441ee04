/*
 * Checks how build_mip_chain turns straight RGBA bytes into premultiplied levels, and the sRGB
 * tables it is measured against. The tests build small pictures with filled or by hand, then read
 * single pixels back from a level. Expected values come from averaging in linear light, where half
 * of white encodes to 188 and not 128.
 */
#include "tarn-image/mip.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tarn {
namespace {

using Px = std::array<uint8_t, 4>;

std::vector<uint8_t> filled(uint32_t width, uint32_t height, Px px) {
  std::vector<uint8_t> out;
  // The product is taken in 64 bits, so large sides cannot wrap the count.
  for (uint64_t i = 0; i < uint64_t{width} * height; ++i)
    out.insert(out.end(), px.begin(), px.end());
  return out;
}

// Rows lie one after the other without padding, four bytes to a pixel. The coordinates are not
// checked, so they must be inside the level.
Px pixel(const MipLevel& level, uint32_t x, uint32_t y) {
  const uint8_t* p = &level.pixels[(std::size_t{y} * level.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(SrgbTables, EncodingRoundsExactlyWithTiesUp) {
  const SrgbTables& t = SrgbTables::get();
  // Stops at 254 because threshold[b] is where the code changes from b to b + 1, and 255 has no
  // next code.
  for (int b = 0; b < 255; ++b) {
    EXPECT_EQ(t.encode(t.threshold[b]), b + 1) << b;
    // Decoding a byte and encoding it again must give the same byte back.
    EXPECT_EQ(t.encode(t.decode[b]), b) << b;
  }
  EXPECT_EQ(t.encode(1.0f), 255);
  EXPECT_EQ(t.encode(0.0f), 0);
  EXPECT_FLOAT_EQ(t.decode[255], 1.0f);
}

TEST(MipChain, RefusesSizesOutsideTheLimitsAndShortBuffers) {
  struct Case {
    uint32_t width, height;
    std::size_t bytes;
    bool ok;
  };
  // The buffer must hold exactly width × height × 4 bytes: 2 × 2 needs 16, so both 15 and 17 are
  // refused. A side may be 1 to 8192.
  const Case cases[] = {
      {8192, 1, 8192 * 4, true}, {8193, 1, 8193 * 4, false}, {1, 0, 0, false},
      {2, 2, 15, false},         {2, 2, 17, false},          {1, 1, 4, true},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes(c.bytes, 255);
    const auto chain = build_mip_chain(c.width, c.height, bytes);
    ASSERT_EQ(chain.has_value(), c.ok) << c.width << " × " << c.height << ", " << c.bytes;
    if (!chain) {
      EXPECT_EQ(chain.error(), kBadRgbaSize);
    }
  }
  // 8192 is 2 to the 13th, so the width takes 13 halvings to reach 1, which makes 14 levels; the
  // height stays at 1 throughout.
  EXPECT_EQ(build_mip_chain(8192, 1, filled(8192, 1, {1, 2, 3, 255}))->levels.size(), 14u);
}

TEST(MipChain, LevelSizesHalveDownToOnePixel) {
  // Odd sides round down when halved: 5 × 4 becomes 2 × 2, then 1 × 1.
  const auto chain = build_mip_chain(5, 4, filled(5, 4, {9, 9, 9, 255}));
  ASSERT_TRUE(chain);
  ASSERT_EQ(chain->levels.size(), 3u);
  EXPECT_EQ((std::array{chain->levels[1].width, chain->levels[1].height}), (std::array{2u, 2u}));
  EXPECT_EQ((std::array{chain->levels[2].width, chain->levels[2].height}), (std::array{1u, 1u}));
  EXPECT_FALSE(chain->animation);
}

TEST(MipChain, LevelZeroPremultipliesInLinearLightAndKeepsOpaqueBytes) {
  const std::vector<uint8_t> rgba = {255, 0,  0,  128, 10,  200, 30,  255,
                                     77,  88, 99, 0,   255, 255, 255, 1};
  const auto chain = build_mip_chain(2, 2, rgba);
  ASSERT_TRUE(chain);
  const MipLevel& level0 = chain->levels[0];
  // Full red times an alpha of 128 / 255 is about 0.502 in linear light, which encodes to 188.
  // Multiplying the encoded byte would give 128.
  EXPECT_EQ(pixel(level0, 0, 0), (Px{188, 0, 0, 128}));
  EXPECT_EQ(pixel(level0, 1, 0), (Px{10, 200, 30, 255}));
  // At alpha 0 the stored colour 77, 88, 99 vanishes.
  EXPECT_EQ(pixel(level0, 0, 1), (Px{0, 0, 0, 0}));
  EXPECT_EQ(pixel(level0, 1, 1), (Px{13, 13, 13, 1}));  // encode(1 / 255)

  // A single pixel has no smaller level, but it is still premultiplied.
  const auto one = build_mip_chain(1, 1, std::vector<uint8_t>{255, 0, 0, 128});
  ASSERT_EQ(one->levels.size(), 1u);
  EXPECT_EQ(pixel(one->levels[0], 0, 0), (Px{188, 0, 0, 128}));
}

TEST(MipChain, FiltersAverageLinearPremultipliedSamples) {
  struct Case {
    const char* name;
    uint32_t width, height;
    std::vector<uint8_t> rgba;
    Px level1;
  };
  // Black and white average to linear 0.5, which is sRGB 188; a
  // transparent pixel adds no colour, only coverage.
  const std::vector<uint8_t> checker = {0,   0,   0,   255, 255, 255, 255, 255,
                                        255, 255, 255, 255, 0,   0,   0,   255};
  const Case cases[] = {
      {"2 × 2 path", 2, 2, checker, {188, 188, 188, 255}},
      {"transparent everywhere", 4, 4, filled(4, 4, {0, 0, 0, 0}), {0, 0, 0, 0}},
      {"half covered", 2, 1, {255, 255, 255, 255, 9, 9, 9, 0}, {188, 188, 188, 128}},
      {"3 × 2 area path weighs all six alike",
       3,
       2,
       filled(3, 2, {255, 0, 0, 255}),
       {255, 0, 0, 255}},
      {"opaque grey stays", 4, 4, filled(4, 4, {100, 100, 100, 255}), {100, 100, 100, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto chain = build_mip_chain(c.width, c.height, c.rgba);
    ASSERT_TRUE(chain);
    // Stops the test before levels[1] is read from a chain that is too short.
    ASSERT_GE(chain->levels.size(), 2u);
    EXPECT_EQ(pixel(chain->levels[1], 0, 0), c.level1);
    // The pictures are chosen so that further halving changes nothing, which lets the last level
    // share the expected value.
    EXPECT_EQ(pixel(chain->levels.back(), 0, 0), c.level1);
  }
}

TEST(MipChain, AnOddRowSplitsItsMiddlePixelBetweenTwoOutputs) {
  // 5 → 2: weights 1, 1, 0.5 and 0.5, 1, 1 over a total of 2.5 each.
  const std::vector<uint8_t> rgba = {255, 255, 255, 255, 255, 255, 255, 255, 0, 0,
                                     0,   255, 0,   0,   0,   255, 0,   0,   0, 255};
  const auto chain = build_mip_chain(5, 1, rgba);
  ASSERT_TRUE(chain);
  const SrgbTables& t = SrgbTables::get();
  // White, white and half of the black middle pixel give 2 / 2.5, or 0.8, in linear light.
  EXPECT_EQ(pixel(chain->levels[1], 0, 0)[0], t.encode(2.0f / 2.5f));
  EXPECT_EQ(pixel(chain->levels[1], 1, 0)[0], 0);
}

}  // namespace
}  // namespace tarn
