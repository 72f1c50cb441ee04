#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-text/outline/freetype.h"

namespace tarn {

// The stroke width that thickens stems for synthetic bold: size/24 up to
// 9 px, size/32 from 36 px, linear in between.
[[nodiscard]] float synthetic_bold_stroke_width(float size);

// Rasterises a glyph emboldened by stroking its outline and merging the fill,
// optionally slanted by `oblique` whole degrees and shifted by (dx, dy)
// pixels. `coords` are normalised variation coordinates (2.14 bit patterns).
// None when the font or glyph cannot give an outline.
[[nodiscard]] std::optional<GlyphMask> rasterize_synthetic_bold(
    std::span<const uint8_t> font_bytes, uint32_t face_index, std::span<const uint16_t> coords,
    uint16_t glyph, float size, float dx, float dy, uint8_t oblique);

}  // namespace tarn
