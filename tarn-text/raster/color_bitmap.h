#pragma once

// Colour glyphs stored as bitmap strikes (CBDT, sbix): the strike nearest
// the pixel size, scaled to it.

#include <cstdint>
#include <optional>
#include <span>

#include "tarn-core/image.h"

namespace tarn {

struct ColorGlyphImage {
  RgbaImage image;   // premultiplied
  int32_t left = 0;  // pixels from the pen to the image's left edge
  int32_t top = 0;   // pixels from the baseline up to its top edge
};

// The glyph's colour bitmap at `size` pixels per em: the smallest strike
// at least that large (else the largest), scaled by size / strike ppem
// with its bearings. Fonts with a single strike (Noto Color Emoji has one
// of 109 ppem) are refused by FreeType at any other size, so the strike is
// always selected and scaled here. None without a colour bitmap.
[[nodiscard]] std::optional<ColorGlyphImage> color_glyph_bitmap(std::span<const uint8_t> font,
                                                                uint32_t face_index, uint32_t glyph,
                                                                float size);

}  // namespace tarn
