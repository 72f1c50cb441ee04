#include "src/palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace morvex {
namespace {

struct Reference {
  uint32_t rgb;
  float alpha;
};

// The palette as designers gave it: sRGB colours with alpha.
constexpr Reference kLightReference[AppPalette::kSlots] = {
    {0xF2F4F6, 1},     {0xFFFFFF, 1},     {0x12161F, 0.1f},  {0x1C1E24, 1},     {0x64676F, 1},
    {0x12161F, 0.12f}, {0x14161B, 0.13f}, {0x14161B, 0.22f}, {0xFFFFFF, 1},     {0xFFFFFF, 1},
    {0x14161B, 0.06f}, {0x14161B, 0.11f}, {0x12161F, 0.16f}, {0x12161F, 0.07f}, {0x12161F, 0.2f},
    {0x12161F, 0.3f},  {0xFAFBFD, 1},     {0xEFF0F3, 1},     {0x916318, 1},     {0xFFFFFF, 1},
    {0x007B49, 1},     {0xBF3E43, 1},     {0x925A06, 1},
};

constexpr Reference kDarkReference[AppPalette::kSlots] = {
    {0x0D0F14, 1},      {0x16191F, 1},      {0xFFFFFF, 0.055f}, {0xF1F2F4, 1},    {0xA6A9B1, 1},
    {0xFFFFFF, 0.05f},  {0xFFFFFF, 0.045f}, {0xFFFFFF, 0.09f},  {0x505258, 1},    {0xFAFAFA, 1},
    {0xFFFFFF, 0.018f}, {0xFFFFFF, 0.035f}, {0x000000, 0.45f},  {0x000000, 0.3f}, {0x000000, 0.32f},
    {0x000000, 0.32f},  {0x12141A, 1},      {0x0F1117, 1},      {0xE7BD66, 1},    {0x281F0C, 1},
    {0x66D196, 1},      {0xF07574, 1},      {0xF0B56A, 1},
};

int encode_srgb(float linear) {
  double c = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  return static_cast<int>(std::lround(c * 255.0));
}

void expect_matches(const AppPalette& palette, const Reference (&reference)[AppPalette::kSlots]) {
  for (std::size_t slot = 0; slot < AppPalette::kSlots; ++slot) {
    const tarn::Color& c = palette[slot];
    uint32_t rgb = reference[slot].rgb;
    EXPECT_EQ(encode_srgb(c.r), static_cast<int>(rgb >> 16)) << "slot " << slot;
    EXPECT_EQ(encode_srgb(c.g), static_cast<int>((rgb >> 8) & 0xFF)) << "slot " << slot;
    EXPECT_EQ(encode_srgb(c.b), static_cast<int>(rgb & 0xFF)) << "slot " << slot;
    EXPECT_EQ(c.a, reference[slot].alpha) << "slot " << slot;
  }
}

TEST(AppPalette, EverySlotMatchesTheDesignColours) {
  expect_matches(AppPalette::make(0), kLightReference);
  expect_matches(AppPalette::make(1), kDarkReference);
}

TEST(AppPalette, OverlaysKeepTheirThemesInk) {
  AppPalette light = AppPalette::make(0), dark = AppPalette::make(1);
  EXPECT_EQ(light[2], (tarn::Color{0.0060802f, 0.0079055f, 0.013906f, 0.1f}));
  EXPECT_EQ(dark[2], (tarn::Color{1, 1, 1, 0.055f}));
  EXPECT_EQ(dark[14], dark[15]);
  EXPECT_EQ(dark[12], (tarn::Color{0, 0, 0, 0.45f}));
}

}  // namespace
}  // namespace morvex
