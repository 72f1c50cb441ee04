#pragma once

// Outline masks filled row by row: `prepare_rows` does once per glyph and
// row span what depends only on the rows (the reachable pieces, moved,
// hinted, clipped to each row, with their row crossings), and `fill_rows`
// evaluates each texel of one mask from the row's list. A texel's byte is
// `outline_coverage` of a box of half-size 0.5 around the texel centre.

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-text/outline/coverage.h"

namespace tarn {

// The outline fields of a mask: where the pen lies inside it and how its
// record is drawn.
struct FillParams {
  float pen_x = 0;  // pen from the mask's left edge, texels (three per pixel in mode 3)
  float pen_y = 0;  // pen from the mask's top edge, texel rows down
  uint32_t record = 0;
  uint32_t hint = 0;  // 0 no hinting
  float scale = 0;    // pixels per font unit
  float radius = 0;   // dilation in pixels
  // The glyph's coverage mode; the fills tell only 3 (three texels to a
  // pixel) from the rest.
  uint32_t mode = 0;
  friend bool operator==(const FillParams&, const FillParams&) = default;
};

inline constexpr uint32_t kSubpixelCoverageMode = 3;

// Diagnostic counters of the fills.
struct FillStats {
  uint64_t texels = 0;
  uint64_t exact_pairs = 0;
  uint64_t zero_texels = 0;
  uint64_t full_texels = 0;
  uint64_t pieces = 0;
  uint64_t row_entries = 0;
  uint64_t preparations = 0;
};

namespace outline {

// One moved and hinted piece, pen-relative rest pixels, y up.
struct PieceRecord {
  OutlinePoint p0, p1, p2;
  float band_lo = 0, band_hi = 0;
  float x_min = 0, x_max = 0;
  uint32_t first_row = 0, end_row = 0;
  uint32_t band = 0;
  bool connector = false;
  bool x_monotone = false;
};

// One piece clipped to one row; heights from the row centre.
struct RowPiece {
  float wlo = 0, whi = 0;
  float t0 = 0, t1 = 0;
  uint32_t piece = 0;
  uint32_t row = 0;
  float q1y = 0, q2y = 0, q3y = 0;
  float lo = 0, hi = 0;
};

enum class RowEntryKind : uint32_t {
  Nothing = 0,    // no extent to integrate
  Monotone = 1,   // x-monotone, with its x range in the row
  Integrate = 2,  // any other piece
};

struct RowEntry {
  RowEntryKind kind = RowEntryKind::Nothing;
  float row_x_lo = 0, row_x_hi = 0;  // Monotone: widened by 1/64 each side
  float height = 0;                  // Monotone: signed height within the row
  float t0 = 0, t1 = 0;
  float full = 0;  // what it adds to a texel wholly left of it
  float x_min = 0, x_max = 0;
  OutlinePoint p0, p1, p2;
};

}  // namespace outline

// Kept per thread between fills so that its arrays keep their capacity.
struct FillScratch {
  std::vector<outline::PieceRecord> pieces;
  std::vector<std::array<uint32_t, 2>> row_bands;
  std::vector<outline::RowPiece> row_pieces;
  std::vector<outline::RowEntry> entries;
  std::vector<uint32_t> row_starts;  // rows + 1 starts into `entries`
  std::vector<uint32_t> order;       // per row, entries by x_min, row-relative
  std::vector<float> right_sums;     // row j's count + 1 values from row_starts[j] + j
  std::vector<float> row_centres;
};

// Prepares `rows` rows of a mask whose top edge is at target row
// `first_row`; `fill.pen_x` and `fill.mode` are not read.
void prepare_rows(FillScratch& scratch, std::span<const OutlineTexel> texels,
                  const FillParams& fill, uint32_t first_row, uint32_t rows);

// Appends rows × width coverage bytes of the prepared mask whose left edge
// is at target column `x0`, top row first.
void fill_rows(const FillScratch& scratch, uint32_t mode, float pen_x, uint32_t x0, uint32_t width,
               uint32_t rows, std::vector<uint8_t>& out, FillStats* stats);

// The centre height of row j of a mask, pen-relative: computed from the
// absolute target rows, as the GPU does, so both sides agree.
[[nodiscard]] float row_centre(float pen_y, uint32_t first_row, uint32_t j);

}  // namespace tarn
