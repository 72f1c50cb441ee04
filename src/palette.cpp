/*
 * Holds the light and the dark colour table and builds a palette from one of them.
 * AppPalette::make picks the table by theme, copies it into the palette and derives the hairline
 * width and the focus ring colour, so a finished palette depends on nothing else here. The rows
 * carry no names: a row's position is its slot number, which Swatch refers to.
 */
#include "src/palette.h"

#include <cmath>

namespace morvex {
namespace {

using tarn::Color;

// Linear-light components, straight alpha.
constexpr std::array<Color, AppPalette::kSlots> kLight = {{
    {0.89182f, 0.90169f, 0.92578f, 1.0f},
    {1.0f, 1.0f, 1.0f, 1.0f},
    {0.0060802f, 0.0079055f, 0.013906f, 0.1f},
    {0.011328f, 0.012964f, 0.017574f, 1.0f},
    {0.12785f, 0.13669f, 0.15972f, 1.0f},
    {0.0060802f, 0.0079055f, 0.013906f, 0.12f},
    {0.0070035f, 0.0079925f, 0.01077f, 0.13f},
    {0.0070035f, 0.0079925f, 0.01077f, 0.22f},
    {1.0f, 1.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 1.0f, 1.0f},
    {0.0070035f, 0.0079925f, 0.01077f, 0.06f},
    {0.0070035f, 0.0079925f, 0.01077f, 0.11f},
    {0.0060802f, 0.0079055f, 0.013906f, 0.16f},
    {0.0060802f, 0.0079055f, 0.013906f, 0.07f},
    {0.0060802f, 0.0079055f, 0.013906f, 0.2f},
    {0.0060802f, 0.0079055f, 0.013906f, 0.3f},
    {0.95689f, 0.96464f, 0.98351f, 1.0f},
    {0.8616f, 0.87124f, 0.89479f, 1.0f},
    {0.28171f, 0.12416f, 0.0091348f, 1.0f},
    {1.0f, 1.0f, 1.0f, 1.0f},
    {0.0f, 0.197f, 0.066911f, 1.0f},
    {0.52019f, 0.047702f, 0.056744f, 1.0f},
    {0.28911f, 0.10337f, 0.0018243f, 1.0f},
}};

// Rows must stand in the same slot order as in kLight. A table with too few rows still compiles,
// and its last slots get default colours. Values are linear light, not encoded sRGB: the text
// colour's red, 0.88313 in slot 3, is about 0.947 when encoded.
constexpr std::array<Color, AppPalette::kSlots> kDark = {{
    {0.0039111f, 0.004721f, 0.0071528f, 1.0f},
    {0.007979f, 0.0094965f, 0.013977f, 1.0f},
    {1.0f, 1.0f, 1.0f, 0.055f},
    {0.88313f, 0.89047f, 0.90837f, 1.0f},
    {0.37895f, 0.39575f, 0.43831f, 1.0f},
    {1.0f, 1.0f, 1.0f, 0.05f},
    {1.0f, 1.0f, 1.0f, 0.045f},
    {1.0f, 1.0f, 1.0f, 0.09f},
    {0.080267f, 0.08525f, 0.098126f, 1.0f},
    {0.95567f, 0.95567f, 0.95567f, 1.0f},
    // Hover and press: blended in encoded sRGB, as the window shows them,
    // lighter washes than these would not be seen on the dark surfaces.
    {1.0f, 1.0f, 1.0f, 0.06f},
    {1.0f, 1.0f, 1.0f, 0.1f},
    {0.0f, 0.0f, 0.0f, 0.45f},
    {0.0f, 0.0f, 0.0f, 0.3f},
    {0.0f, 0.0f, 0.0f, 0.32f},
    {0.0f, 0.0f, 0.0f, 0.32f},
    {0.0058994f, 0.0070522f, 0.010473f, 1.0f},
    {0.0047046f, 0.0056196f, 0.0083327f, 1.0f},
    {0.79855f, 0.50923f, 0.13334f, 1.0f},
    {0.021509f, 0.013671f, 0.0035169f, 1.0f},
    {0.13366f, 0.63903f, 0.30357f, 1.0f},
    {0.8716f, 0.17822f, 0.17617f, 1.0f},
    {0.86799f, 0.46288f, 0.14358f, 1.0f},
}};

}  // namespace

AppPalette AppPalette::make(uint8_t theme, float scale) {
  // Written as a negation so that NaN, which fails every comparison, also falls back to 1;
  // isfinite catches infinity. The division below thus never sees zero.
  if (!(scale > 0.0f) || !std::isfinite(scale)) scale = 1.0f;
  const std::array<Color, kSlots>& slots = theme == 0 ? kLight : kDark;
  // The values follow the order of the members: at scale 2 the hairline is 0.5 points. The ring
  // starts as the table's accent.
  return AppPalette{slots, scale, 1.0f / scale, theme != 0,
                    slots[static_cast<std::size_t>(Swatch::accent)]};
}

// The given alpha replaces the slot's and is not multiplied by it: the light border, stored at
// 0.1, becomes 0.5 when 0.5 is asked for.
tarn::Color AppPalette::with_alpha(Swatch name, float alpha) const {
  return tarn::with_alpha((*this)[name], alpha);
}

}  // namespace morvex
