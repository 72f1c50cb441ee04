#pragma once

// Outline records: a glyph's contours as quadratic pieces monotone in x and
// in y, each tagged with how it moves when the glyph is dilated, grouped
// into horizontal bands and laid out as 16-byte texels for the coverage
// fills and the GPU's outline texture.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-text/outline/coverage.h"
#include "tarn-text/outline/outline_path.h"

namespace tarn {

// Min and max over every point of every contour, control points included,
// in font units.
struct OutlineBounds {
  float xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  friend bool operator==(const OutlineBounds&, const OutlineBounds&) = default;
};

// A record's texels: the head, one entry per band (bottom band first), then
// two texels per piece, band after band. Indices in the head and the band
// entries are relative to the record's first texel until the outline store
// appends it.
struct OutlineRecord {
  std::vector<OutlineTexel> texels;
  OutlineBounds bounds;
};

// Bits of a piece's move code.
inline constexpr uint32_t kPieceConnector = 0x100;

// From the scaler's verb and point lists, or from a path drawn through a
// hinting instance. Every point (x, y) becomes ((x + shear·y)·factor,
// y·factor) first: `factor` is font units per path unit, `shear` the
// tangent of the synthetic slant. None for a glyph with nothing to draw.
[[nodiscard]] std::optional<OutlineRecord> build_outline_record(outline::GlyphOutline glyph,
                                                                double factor, double shear);
[[nodiscard]] std::optional<OutlineRecord> build_outline_record_from_path(
    std::span<const PathElement> path, double factor, double shear);

}  // namespace tarn
