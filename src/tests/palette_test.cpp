/*
 * Checks the light and dark palettes against two independent sets of values. One set is the
 * design's sRGB bytes, compared slot by slot after encoding the palette's linear light back to
 * bytes; the other is linear values looked up by Swatch name. Together they catch a wrong colour
 * as well as a name that points to the wrong slot. The last test covers the hairline width at
 * different scales and with_alpha.
 */
#include "src/palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace morvex {
namespace {

// One expected slot: rgb packs red, green and blue from the high byte down, so 0x12161F is red
// 0x12, green 0x16, blue 0x1F. Alpha stands apart because it is never sRGB-encoded.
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

// Rows follow the same slot order as the light table. A row left out would still compile: the
// slots at the end would become black with alpha 0 and fail the comparison.
constexpr Reference kDarkReference[AppPalette::kSlots] = {
    {0x0D0F14, 1},      {0x16191F, 1},      {0xFFFFFF, 0.055f}, {0xF1F2F4, 1},    {0xA6A9B1, 1},
    {0xFFFFFF, 0.05f},  {0xFFFFFF, 0.045f}, {0xFFFFFF, 0.09f},  {0x505258, 1},    {0xFAFAFA, 1},
    {0xFFFFFF, 0.06f},  {0xFFFFFF, 0.1f},   {0x000000, 0.45f},  {0x000000, 0.3f}, {0x000000, 0.32f},
    {0x000000, 0.32f},  {0x12141A, 1},      {0x0F1117, 1},      {0xE7BD66, 1},    {0x281F0C, 1},
    {0x66D196, 1},      {0xF07574, 1},      {0xF0B56A, 1},
};

// Turns a linear channel into its sRGB byte: 0.0060802 encodes to about 0.0709, times 255 is about
// 18.07, giving 18 or 0x12. Rounding matters, as a stored 0.99999994 comes out just under 255 and
// truncation would make it 254.
int encode_srgb(float linear) {
  double c = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  return static_cast<int>(std::lround(c * 255.0));
}

// Taking the array by reference keeps its length in the type, so a table of another size does not
// compile. The checks do not stop at a mismatch, so one run reports each wrong slot.
void expect_matches(const AppPalette& palette, const Reference (&reference)[AppPalette::kSlots]) {
  for (std::size_t slot = 0; slot < AppPalette::kSlots; ++slot) {
    const tarn::Color& c = palette.slots[slot];
    uint32_t rgb = reference[slot].rgb;
    EXPECT_EQ(encode_srgb(c.r), static_cast<int>(rgb >> 16)) << "slot " << slot;
    EXPECT_EQ(encode_srgb(c.g), static_cast<int>((rgb >> 8) & 0xFF)) << "slot " << slot;
    EXPECT_EQ(encode_srgb(c.b), static_cast<int>(rgb & 0xFF)) << "slot " << slot;
    // Alpha is compared exactly, with no encoding or rounding.
    EXPECT_EQ(c.a, reference[slot].alpha) << "slot " << slot;
  }
}

TEST(AppPalette, EverySlotMatchesTheDesignColours) {
  // Theme 0 is the light palette and theme 1 the dark one.
  expect_matches(AppPalette::make(0), kLightReference);
  expect_matches(AppPalette::make(1), kDarkReference);
}

TEST(AppPalette, OverlaysKeepTheirThemesInk) {
  AppPalette light = AppPalette::make(0), dark = AppPalette::make(1);
  EXPECT_EQ(light[Swatch::border], (tarn::Color{0.0060802f, 0.0079055f, 0.013906f, 0.1f}));
  EXPECT_EQ(dark[Swatch::border], (tarn::Color{1, 1, 1, 0.055f}));
  // In the dark theme both are black at 0.32; in the light theme their alphas differ, 0.2 and 0.3.
  EXPECT_EQ(dark[Swatch::knob_ring], dark[Swatch::knob_shadow]);
  EXPECT_EQ(dark[Swatch::shadow_near], (tarn::Color{0, 0, 0, 0.45f}));
}

// The screens' names for the colours, with the values the screens were
// drawn with (linear light, straight alpha).
TEST(AppPalette, NamedColoursHoldTheScreensValues) {
  struct Case {
    Swatch name;
    tarn::Color light;
    tarn::Color dark;
  };
  const Case cases[] = {
      {Swatch::surface, {1, 1, 0.99999994f, 1}, {0.00797895f, 0.00949651f, 0.0139768f, 1}},
      {Swatch::border, {0.00608016f, 0.0079055f, 0.0139056f, 0.1f}, {1, 1, 0.99999994f, 0.055f}},
      {Swatch::text, {0.0113283f, 0.0129641f, 0.017574f, 1}, {0.883129f, 0.890474f, 0.908366f, 1}},
      {Swatch::text_muted,
       {0.127849f, 0.136691f, 0.159716f, 1},
       {0.378952f, 0.395745f, 0.438307f, 1}},
      {Swatch::divider, {0.00608016f, 0.0079055f, 0.0139056f, 0.12f}, {1, 1, 0.99999994f, 0.05f}},
      {Swatch::control, {0.00700355f, 0.0079925f, 0.0107704f, 0.22f}, {1, 1, 0.99999994f, 0.09f}},
      {Swatch::knob, {1, 1, 0.99999994f, 1}, {0.955672f, 0.955672f, 0.955672f, 1}},
      {Swatch::hover, {0.00700355f, 0.0079925f, 0.0107704f, 0.06f}, {1, 1, 0.99999994f, 0.06f}},
      {Swatch::press, {0.00700355f, 0.0079925f, 0.0107704f, 0.11f}, {1, 1, 0.99999994f, 0.1f}},
      {Swatch::shadow_near, {0.00608016f, 0.0079055f, 0.0139056f, 0.16f}, {0, 0, 0, 0.45f}},
      {Swatch::shadow_far, {0.00608016f, 0.0079055f, 0.0139056f, 0.07f}, {0, 0, 0, 0.3f}},
      {Swatch::knob_ring, {0.00608016f, 0.0079055f, 0.0139056f, 0.2f}, {0, 0, 0, 0.32f}},
      {Swatch::knob_shadow, {0.00608016f, 0.0079055f, 0.0139056f, 0.3f}, {0, 0, 0, 0.32f}},
      {Swatch::accent,
       {0.281712f, 0.124159f, 0.00913479f, 1},
       {0.798551f, 0.509232f, 0.133339f, 1}},
      {Swatch::on_accent, {1, 1, 0.99999994f, 1}, {0.0215094f, 0.0136708f, 0.00351692f, 1}},
      {Swatch::success, {0, 0.197004f, 0.0669115f, 1}, {0.133657f, 0.639034f, 0.30357f, 1}},
      {Swatch::danger, {0.520195f, 0.047702f, 0.0567443f, 1}, {0.871605f, 0.178224f, 0.176169f, 1}},
      {Swatch::warning,
       {0.289107f, 0.103374f, 0.00182429f, 1},
       {0.867987f, 0.462881f, 0.14358f, 1}},
      {Swatch::field,
       {0.861598f, 0.871236f, 0.894786f, 1},
       {0.0047046f, 0.00561962f, 0.00833267f, 1}},
  };
  // The tolerance absorbs float noise such as 0.99999994 against 1, yet stays far below one sRGB
  // byte step, which is about 0.0003 in linear light where steps are smallest. Alpha must match
  // exactly.
  auto expect_near = [](tarn::Color a, tarn::Color b) {
    EXPECT_NEAR(a.r, b.r, 2e-5f);
    EXPECT_NEAR(a.g, b.g, 2e-5f);
    EXPECT_NEAR(a.b, b.b, 2e-5f);
    EXPECT_EQ(a.a, b.a);
  };
  AppPalette light = AppPalette::make(0), dark = AppPalette::make(1);
  for (const Case& c : cases) {
    // The lambda's checks sit on the same lines for each case, so the trace adds the swatch's
    // number to a failure.
    SCOPED_TRACE(static_cast<int>(c.name));
    expect_near(light[c.name], c.light);
    expect_near(dark[c.name], c.dark);
  }
  // Comparing addresses shows that both names reach the same slot; equal values alone would also
  // pass for two separate slots.
  EXPECT_EQ(&light[Swatch::separator], &light[Swatch::divider]);
  EXPECT_EQ(&light[Swatch::row_fill_strong], &light[Swatch::press]);
  EXPECT_EQ(&light[Swatch::shadow_drop], &light[Swatch::knob_shadow]);
}

// The hairline is one divided by the scale, so that scaling brings it back to one device pixel: at
// 1.25 it is 0.8, and 0.8 × 1.25 = 1. A zero or negative scale gives 1.
TEST(AppPalette, AHairlineIsOneDevicePixel) {
  struct Case {
    float scale;
    float hairline;
  };
  for (Case c : {Case{1.0f, 1.0f}, Case{2.0f, 0.5f}, Case{1.25f, 0.8f}, Case{0.0f, 1.0f},
                 Case{-2.0f, 1.0f}}) {
    AppPalette palette = AppPalette::make(1, c.scale);
    EXPECT_EQ(palette.hairline, c.hairline) << c.scale;
    EXPECT_EQ(palette.pixel(), c.hairline) << c.scale;
  }
  // with_alpha keeps the swatch's red, green and blue and replaces its alpha, here 1 with 0.14.
  EXPECT_EQ(AppPalette::make(0).with_alpha(Swatch::danger, 0.14f),
            (tarn::Color{0.52019f, 0.047702f, 0.056744f, 0.14f}));
}

}  // namespace
}  // namespace morvex
