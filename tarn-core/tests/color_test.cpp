/*
 * Checks three things: the conversion of premultiplied Oklab to linear sRGB, the hex colour parser
 * and the two kit palettes. The conversion and parser tests walk tables of cases and compare
 * through one tolerant helper, while clamped channels and palette entries are compared exactly. No
 * state passes between the tests.
 */
#include "tarn-core/color.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace tarn {
namespace {

// The colour channels go through roots, powers or matrix products and so round a little; alpha is
// held to a tolerance ten times tighter.
void expect_near(Color got, Color want) {
  EXPECT_NEAR(got.r, want.r, 1e-5f);
  EXPECT_NEAR(got.g, want.g, 1e-5f);
  EXPECT_NEAR(got.b, want.b, 1e-5f);
  EXPECT_NEAR(got.a, want.a, 1e-6f);
}

TEST(Oklab, ConvertsPremultipliedValues) {
  struct Case {
    std::array<float, 4> in;
    Color want;
  };
  // The input is divided by its alpha first: 0.5 at alpha 0.5 is lightness 1, so white at half
  // alpha. An alpha of 1e-6 would blow 0.3 up to 300000, so that case expects transparent black.
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{0.3f, 0.1f, 0.1f, 1e-6f}, {0, 0, 0, 0}},
      {{1, 0, 0, 1}, {1, 1, 1, 1}},
      {{0.5f, 0, 0, 0.5f}, {1, 1, 1, 0.5f}},
      {{0, 0, 0, 1}, {0, 0, 0, 1}},
      // sRGB red in Oklab (0.627955, 0.224863, 0.125846).
      {{0.627955f, 0.224863f, 0.125846f, 1}, {1, 0, 0, 1}},
      // Alpha above 1 is clamped before dividing.
      {{2, 0, 0, 2}, {1, 1, 1, 1}},
  };
  for (const Case& c : cases)
    expect_near(premul_oklab_to_linear_srgb(c.in), c.want);
}

// Clamping yields exactly 0 and 1, so these channels need no tolerance.
TEST(Oklab, OutOfGamutChannelsAreClamped) {
  Color c = premul_oklab_to_linear_srgb(std::array<float, 4>{0.7f, 0.4f, 0.0f, 1.0f});
  EXPECT_EQ(c.g, 0.0f);
  EXPECT_EQ(c.r, 1.0f);
}

TEST(HexColor, ParsesTheThreeForms) {
  struct Case {
    const char* text;
    Color want;
  };
  // 128 / 255 is about 0.502, above the linear toe of the sRGB curve, so the power branch applies.
  const float grey = std::pow((128.0f / 255.0f + 0.055f) / 1.055f, 2.4f);
  // Bytes 9 and 10 are 0.035 and 0.039, inside the linear toe, hence the plain division by 12.92.
  const Case cases[] = {
      {"#fff", {1, 1, 1, 1}},
      {"#FFFFFF", {1, 1, 1, 1}},
      {"#000", {0, 0, 0, 1}},
      {"#00000080", {0, 0, 0, 128.0f / 255.0f}},
      {"#808080", {grey, grey, grey, 1}},
      {"#0a090A", {10.0f / 255 / 12.92f, 9.0f / 255 / 12.92f, 10.0f / 255 / 12.92f, 1}},
      {"#f00", {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    auto got = parse_hex_color(c.text);
    ASSERT_TRUE(got.has_value()) << c.text;
    expect_near(*got, c.want);
  }
  EXPECT_NEAR(grey, 0.2159f, 1e-4f);
}

TEST(HexColor, RejectsMalformedText) {
  for (const char* text :
       {"#ffff", "fff", "#ggg", "#12345", "", "#", "#fffffffff", "#ff ff", "#\xc3\xa9\xc3\xa9"}) {
    EXPECT_FALSE(parse_hex_color(text).has_value()) << text;
  }
}

TEST(KitPalette, HoldsTheLightAndDarkEntries) {
  KitBasePalette light = kit_base_palette(false);
  KitBasePalette dark = kit_base_palette(true);
  EXPECT_EQ(light[0], (Color{0.868684f, 0.879901f, 0.903139f, 1}));
  EXPECT_EQ(light[7], (Color{0.006887f, 0.008039f, 0.010767f, 0.24f}));
  EXPECT_EQ(dark[12], (Color{0, 0, 0, 0.42f}));
  EXPECT_EQ(dark[9], (Color{0.955672f, 0.955672f, 0.955672f, 1}));
  // The largest float below 1: an entry of exactly 1 would fail here.
  for (int i : {1, 8, 9})
    EXPECT_EQ(light[i].b, std::nextafter(1.0f, 0.0f)) << i;
  for (int i : {2, 5, 6, 7, 10, 11})
    EXPECT_EQ(dark[i].b, std::nextafter(1.0f, 0.0f)) << i;
  EXPECT_EQ(dark[11].a, 0.03f);
}

}  // namespace
}  // namespace tarn
