#pragma once

// Glyph outlines from the outline scaler (FreeType): unscaled in font
// units, or hinted at a pixel size by one of its hinting engines.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-text/outline/outline_path.h"

namespace tarn {

enum class OutlineHintMode : uint8_t {
  None = 0,    // at units per em, unhinted: font units
  Scaler = 1,  // the scaler's own light hinting at the pixel size
  Auto = 2,    // the automatic hinter at the pixel size
  Native = 3,  // the face's own hinting instructions at the pixel size
};

struct ScaledGlyphPath {
  std::vector<PathElement> path;  // font units for None, else pixels; y up
  uint32_t units_per_em = 0;
};

// The glyph's outline with normalised variation coordinates (2.14); none
// when the face does not open, reports 0 units per em, or the glyph has no
// outline points.
[[nodiscard]] std::optional<ScaledGlyphPath> scaler_glyph_path(std::span<const uint8_t> font,
                                                               uint32_t face_index,
                                                               std::span<const int16_t> coords,
                                                               uint32_t glyph, OutlineHintMode mode,
                                                               float size);

}  // namespace tarn
