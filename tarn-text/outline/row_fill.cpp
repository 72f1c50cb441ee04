/*
 * Computes antialiased coverage of banded quadratic outlines by summing the signed area that curve
 * pieces contribute to one-pixel boxes. prepare_rows must run first: it gathers pieces from the
 * bands the rows touch, cuts them to rows, sorts them by left edge and builds running sums from
 * the right. fill_rows then evaluates texels from that scratch, integrating exactly just where a
 * piece may cross the box. Preparation does not depend on the horizontal pen position, so one
 * preparation can serve several fills.
 */
#include "tarn-text/outline/row_fill.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tarn {
namespace {

using outline::PieceRecord;
using outline::RowEntry;
using outline::RowEntryKind;
using outline::RowPiece;

constexpr float kHalf = 0.5f;
// Slack on both sides of a piece's x range within a row. A box this close to the curve is
// integrated instead of taking a shortcut that rounding could make wrong.
constexpr float kEdgeMargin = 1.0f / 64;

float as_float(uint32_t word) {
  return std::bit_cast<float>(word);
}

float clamp_to(float v, float lo, float hi) {
  return outline::min_of(outline::max_of(v, lo), hi);
}

// Ties to even, as adding and subtracting 2^23 does in f32.
float round_even(float v) {
  // For the 0 to 255 passed here, the sum lies where floats are 1 apart, so the fraction is
  // rounded off: 2.5 gives 2 and 3.5 gives 4. The compiler must not simplify the expression, as
  // fast-math options may.
  return (v + 8388608.0f) - 8388608.0f;
}

// IEEE total order of f32 as a signed integer key.
int32_t total_order_key(float v) {
  const auto bits = std::bit_cast<int32_t>(v);
  // Flipping the lower 31 bits of a negative value makes larger magnitudes sort lower. -0.0
  // becomes -1, just below the 0 of +0.0.
  return bits < 0 ? bits ^ INT32_MAX : bits;
}

struct Header {
  uint32_t first_band = 0;
  uint32_t bands = 0;
  float y0 = 0;
  float inv_h = 0;
};

Header read_header(std::span<const OutlineTexel> texels, uint32_t record) {
  const OutlineTexel t = outline_texel(texels, record);
  return {t.words[0], outline::walkable(t.words[1], texels), as_float(t.words[2]),
          as_float(t.words[3])};
}

// The band of a height (rest pixels), as the per-box computation finds it.
uint32_t band_at(const Header& h, float y, float scale, uint32_t last) {
  // With scale 0.5, y0 = 0 and inv_h = 0.125, a height of 10 is 20 in outline units, 2.5 bands up,
  // and so in band 2.
  return outline::clamp_index(std::floor((y / scale - h.y0) * h.inv_h), last);
}

// The first row j in [0, rows) for which `qualifies(j)` holds (it holds
// from some row on), searched from an estimate; rows when none does.
template <class F>
uint32_t first_row_where(int64_t estimate, uint32_t rows, F qualifies) {
  // The estimate affects speed alone: the loops walk down and then up to the exact boundary, so
  // rounding in it cannot change the answer.
  auto j = static_cast<uint32_t>(std::clamp<int64_t>(estimate, 0, rows));
  while (j > 0 && qualifies(j - 1))
    --j;
  while (j < rows && !qualifies(j))
    ++j;
  return j;
}

int64_t estimate_of(float v) {
  const float f = std::floor(v);
  // Also catches NaN. Both limits keep the cast in range, since converting a float that does not
  // fit the integer type is undefined.
  if (!(f > -1e9f)) return 0;
  if (f > 1e9f) return INT32_MAX;
  return static_cast<int64_t>(f);
}

// Appends a record for each piece listed in bands b0 to b1, scaled, offset by the radius and
// optionally hinted. A piece listed in several bands gets a record in each of them, and the band
// limits stored with it keep the parts from being counted twice.
void collect_pieces(FillScratch& s, std::span<const OutlineTexel> texels, const FillParams& fill,
                    const Header& header, const HintTransform* hint, uint32_t b0, uint32_t b1,
                    uint32_t first_row, uint32_t rows) {
  const float r = fill.radius;
  const float scale = fill.scale;
  for (uint32_t b = b0; b <= b1; ++b) {
    // With a single band there is nothing to cut, so the limits are wide enough to have no effect.
    float e0 = -3.0e38f, e1 = 3.0e38f;
    if (header.bands > 1) {
      e0 = (header.y0 + static_cast<float>(b) / header.inv_h) * scale;
      e1 = (header.y0 + static_cast<float>(b + 1) / header.inv_h) * scale;
    }
    const OutlineTexel entry = outline_texel(texels, header.first_band + b);
    for (uint32_t k = 0; k < outline::walkable(entry.words[1], texels); ++k) {
      // A piece takes two texels: the first holds the start and control points, the second the end
      // point and the code word.
      const OutlineTexel a = outline_texel(texels, entry.words[0] + 2 * k);
      const OutlineTexel c = outline_texel(texels, entry.words[0] + 2 * k + 1);
      const uint32_t code = c.words[2];
      // The code packs offsets in units of the radius into two-bit fields: x less one, then y, for
      // the start and control, and the same again for the end. A code of 6 has x bits 2 and y bits
      // 1, so oa is (+r, +r).
      const OutlinePoint oa{(static_cast<float>(code & 3) - 1) * r,
                            static_cast<float>((code >> 2) & 3) * r};
      const OutlinePoint ob{(static_cast<float>((code >> 4) & 3) - 1) * r,
                            static_cast<float>((code >> 6) & 3) * r};
      PieceRecord p;
      p.p0 = {as_float(a.words[0]) * scale + oa.x, as_float(a.words[1]) * scale + oa.y};
      p.p1 = {as_float(a.words[2]) * scale + oa.x, as_float(a.words[3]) * scale + oa.y};
      p.p2 = {as_float(c.words[0]) * scale + ob.x, as_float(c.words[1]) * scale + ob.y};
      // The limits move up with the piece, so the cut stays at the same place on the curve.
      p.band_lo = e0 + oa.y;
      p.band_hi = e1 + oa.y;
      // Hinting comes after scaling and offsetting and changes heights only. The band limits go
      // through the same mapping so that neighbouring bands still meet.
      if (hint != nullptr) {
        p.p0.y = hint->apply(p.p0.y);
        p.p1.y = hint->apply(p.p1.y);
        p.p2.y = hint->apply(p.p2.y);
        p.band_lo = hint->apply(p.band_lo);
        p.band_hi = hint->apply(p.band_hi);
      }
      p.connector = (code & 0x100) != 0;
      // A control point at the midpoint turns the quadratic into a straight line.
      if (p.connector) p.p1 = {(p.p0.x + p.p2.x) / 2, (p.p0.y + p.p2.y) / 2};
      p.band = b;
      p.x_min = outline::min_of(p.p0.x, p.p2.x);
      p.x_max = outline::max_of(p.p0.x, p.p2.x);
      p.x_monotone = p.x_min <= p.p1.x && p.p1.x <= p.x_max;
      // The vertical range comes from the end points alone, which relies on pieces being monotone
      // in y. Connectors are not cut to their band.
      float y_top = outline::max_of(p.p0.y, p.p2.y);
      float y_bottom = outline::min_of(p.p0.y, p.p2.y);
      if (!p.connector) {
        y_top = outline::min_of(p.band_hi, y_top);
        y_bottom = outline::max_of(p.band_lo, y_bottom);
      }
      const float pen_y = fill.pen_y;
      // Row centres fall as j grows, so both conditions stay true once they become true. With
      // pen_y = 10, first_row = 0 and a piece from 6.9 to 8.3, the first row whose bottom lies
      // below 8.3 is 1 and the first whose top is at or below 6.9 is 4, so the piece covers rows 1
      // to 3.
      p.first_row = first_row_where(
          estimate_of((pen_y - kHalf) - y_top - kHalf), rows,
          [&](uint32_t j) { return y_top > row_centre(pen_y, first_row, j) - kHalf; });
      p.end_row = first_row_where(
          estimate_of((pen_y - kHalf) - y_bottom + kHalf), rows,
          [&](uint32_t j) { return y_bottom >= row_centre(pen_y, first_row, j) + kHalf; });
      s.pieces.push_back(p);
    }
  }
}

void clip_pieces_to_rows(FillScratch& s) {
  for (uint32_t i = 0; i < s.pieces.size(); ++i) {
    const PieceRecord& p = s.pieces[i];
    for (uint32_t j = p.first_row; j < p.end_row; ++j) {
      const auto [band_lo, band_hi] = s.row_bands.at(j);
      // The pieces were gathered for the bands of the whole mask; a row accepts just those from
      // its own band range.
      if (p.band < band_lo || p.band > band_hi) continue;
      const float c = s.row_centres.at(j);
      RowPiece rp;
      rp.wlo = -kHalf;
      rp.whi = kHalf;
      if (!p.connector) {
        // From here heights are relative to the row centre, so the row spans -0.5 to 0.5 and the
        // band can narrow that window further.
        rp.wlo = outline::max_of(p.band_lo - c, -kHalf);
        rp.whi = outline::min_of(p.band_hi - c, kHalf);
      }
      rp.q1y = p.p0.y - c;
      rp.q2y = p.p1.y - c;
      rp.q3y = p.p2.y - c;
      rp.lo = outline::max_of(rp.wlo, outline::min_of(rp.q1y, rp.q3y));
      rp.hi = outline::min_of(rp.whi, outline::max_of(rp.q1y, rp.q3y));
      // Drops horizontal pieces and empty overlaps, and the negated form drops NaN as well.
      if (!(rp.hi > rp.lo)) continue;
      const outline::PieceCrossings t =
          outline::row_crossings(rp.q1y, rp.q2y, rp.q3y, rp.lo, rp.hi);
      rp.t0 = t.enter;
      rp.t1 = t.leave;
      rp.piece = i;
      rp.row = j;
      s.row_pieces.push_back(rp);
    }
  }
}

RowEntry entry_of(const RowPiece& rp, const PieceRecord& p) {
  RowEntry e;
  // The signed height crossed within the window, positive when the piece rises. Going from -1 to
  // 0.2 in a full row gives 0.2 + 0.5 = 0.7.
  e.full = clamp_to(rp.q3y, rp.wlo, rp.whi) - clamp_to(rp.q1y, rp.wlo, rp.whi);
  e.t0 = rp.t0;
  e.t1 = rp.t1;
  e.x_min = p.x_min;
  e.x_max = p.x_max;
  e.p0 = p.p0;
  e.p1 = p.p1;
  e.p2 = p.p2;
  if (rp.t0 >= rp.t1) {
    e.kind = RowEntryKind::Nothing;
  } else if (p.x_monotone) {
    e.kind = RowEntryKind::Monotone;
    // Coefficients of x(t) = a2x * t * t + a1x * t + p0.x. As x is monotone, its values at t0 and
    // t1 bound the piece within the row.
    const float a2x = p.p0.x - 2 * p.p1.x + p.p2.x;
    const float a1x = 2 * (p.p1.x - p.p0.x);
    const float xa = (a2x * rp.t0 + a1x) * rp.t0 + p.p0.x;
    const float xb = (a2x * rp.t1 + a1x) * rp.t1 + p.p0.x;
    e.row_x_lo = outline::min_of(xa, xb) - kEdgeMargin;
    e.row_x_hi = outline::max_of(xa, xb) + kEdgeMargin;
    const float a2y = rp.q1y - 2 * rp.q2y + rp.q3y;
    const float a1y = 2 * (rp.q2y - rp.q1y);
    const float tm = (rp.t0 + rp.t1) / 2;
    // For a quadratic, the slope at the middle of an interval times its length is the exact change
    // in y, so this is the signed height between t0 and t1.
    e.height = (2 * a2y * tm + a1y) * outline::max_of(rp.t1 - rp.t0, 0.0f);
  } else {
    e.kind = RowEntryKind::Integrate;
  }
  return e;
}

// A stable counting sort of the row pieces by row.
void group_entries_by_row(FillScratch& s, uint32_t rows) {
  // Counts go two slots ahead so that, after the running sum, slot row + 1 holds the row's start
  // and can serve as its write position. For two rows with pieces in rows 0, 0 and 1, the sums are
  // 0, 0, 2, 3; placing the entries turns them into 0, 2, 3, 3, and dropping the last leaves the
  // starts 0, 2, 3.
  s.row_starts.assign(size_t{rows} + 2, 0);
  for (const RowPiece& rp : s.row_pieces)
    ++s.row_starts.at(rp.row + 2);
  for (size_t j = 2; j < s.row_starts.size(); ++j)
    s.row_starts[j] += s.row_starts[j - 1];
  s.entries.resize(s.row_pieces.size());
  for (const RowPiece& rp : s.row_pieces)
    s.entries.at(s.row_starts.at(rp.row + 1)++) = entry_of(rp, s.pieces.at(rp.piece));
  s.row_starts.pop_back();
}

// Sorts indices rather than entries, by insertion, with ties left in arrival order. The stored
// indices are relative to the row's start.
void order_rows(FillScratch& s, uint32_t rows) {
  s.order.resize(s.entries.size());
  s.right_sums.resize(size_t{rows} + s.entries.size());
  for (uint32_t j = 0; j < rows; ++j) {
    const uint32_t start = s.row_starts.at(j), end = s.row_starts.at(j + 1);
    const uint32_t count = end - start;
    auto order = std::span(s.order).subspan(start, count);
    for (uint32_t k = 0; k < count; ++k) {
      const int32_t key = total_order_key(s.entries.at(start + k).x_min);
      const auto at =
          std::upper_bound(order.begin(), order.begin() + k, key, [&](int32_t v, uint32_t index) {
            return v < total_order_key(s.entries[start + index].x_min);
          });
      std::copy_backward(at, order.begin() + k, order.begin() + k + 1);
      *at = k;
    }
    // A row needs one more sum than it has entries, for the empty tail, so row j's sums begin j
    // places after its entries. Full heights of 1 and -1 give the sums 0, -1, 0.
    const size_t base = size_t{start} + j;
    s.right_sums.at(base + count) = 0;
    for (uint32_t k = count; k-- > 0;)
      s.right_sums.at(base + k) = s.right_sums[base + k + 1] + s.entries.at(start + order[k]).full;
  }
}

// What the entry adds to the texel whose box is centred at local x `u`.
float entry_value(const RowEntry& e, float u, float c, FillStats* stats) {
  // The box spans u - 0.5 to u + 0.5. A piece wholly to its left adds nothing, one wholly to its
  // right adds its full height, and one that may cross it is integrated.
  const bool starts_left = e.x_min - u < kHalf;
  const bool ends_right = e.x_max - u > -kHalf;
  const bool overlap = starts_left && ends_right;
  bool partial = false;
  switch (e.kind) {
    case RowEntryKind::Nothing:
      return 0;
    case RowEntryKind::Integrate:
      partial = overlap;
      break;
    case RowEntryKind::Monotone: {
      const bool right_of = e.row_x_lo - u >= kHalf;
      const bool left_of = e.row_x_hi - u <= -kHalf;
      // The whole piece overlaps the box in x, but its part in this row lies to the right, so the
      // row's height is enough.
      if (overlap && right_of) return e.height;
      partial = overlap && !right_of && !left_of;
      break;
    }
  }
  if (!partial) return 0;
  if (stats != nullptr) ++stats->exact_pairs;
  return outline::piece_integral({e.p0.x - u, e.p0.y - c}, {e.p1.x - u, e.p1.y - c},
                                 {e.p2.x - u, e.p2.y - c}, {e.t0, e.t1}, kHalf);
}

const RowEntry& entry_at(const FillScratch& s, uint32_t row_start, uint32_t position) {
  return s.entries[row_start + s.order[row_start + position]];
}

}  // namespace

float row_centre(float pen_y, uint32_t first_row, uint32_t j) {
  // first_row cancels out apart from float rounding: pen_y = 10.25, first_row = 100 and j = 2 give
  // 110.25 - 102.5 = 7.75. Keep the grouping of the terms, since fill_group compares these results
  // exactly.
  return (pen_y + static_cast<float>(first_row)) - (static_cast<float>(first_row + j) + kHalf);
}

void prepare_rows(FillScratch& s, std::span<const OutlineTexel> texels, const FillParams& fill,
                  uint32_t first_row, uint32_t rows) {
  // The scratch is reused between preparations, so leftovers from the last one have to go before
  // anything is appended.
  s.pieces.clear();
  s.row_bands.clear();
  s.row_pieces.clear();
  s.entries.clear();
  s.row_starts.clear();
  s.order.clear();
  s.right_sums.clear();
  s.row_centres.clear();

  const Header header = read_header(texels, fill.record);
  const HintTransform hint = fill.hint != 0 ? read_hint_record(texels, fill.hint) : HintTransform{};
  const HintTransform* hinted = fill.hint != 0 ? &hint : nullptr;
  // Bands are laid out by unhinted heights, so with a hint the search widens by this much both
  // ways.
  const float reach = hinted != nullptr ? kOutlineHintReach : 0.0f;
  const float r = fill.radius;
  const uint32_t last = header.bands > 1 ? header.bands - 1 : 0;

  for (uint32_t j = 0; j < rows; ++j)
    s.row_centres.push_back(row_centre(fill.pen_y, first_row, j));

  uint32_t b0 = 0, b1 = 0;
  if (header.bands > 1) {
    const uint32_t bottom = rows > 0 ? rows - 1 : 0;
    // The last row is the lowest. Offsets push pieces up, by 2 * r for a y code of 2, so a piece
    // reaching this row may be listed in a band that far below it.
    b0 = band_at(header, row_centre(fill.pen_y, first_row, bottom) - kHalf - 2 * r - reach,
                 fill.scale, last);
    b1 = band_at(header, row_centre(fill.pen_y, first_row, 0) + kHalf + reach, fill.scale, last);
  }
  if (b0 <= b1) collect_pieces(s, texels, fill, header, hinted, b0, b1, first_row, rows);

  for (uint32_t j = 0; j < rows; ++j) {
    if (header.bands > 1) {
      const float c = s.row_centres[j];
      s.row_bands.push_back({band_at(header, c - kHalf - 2 * r - reach, fill.scale, last),
                             band_at(header, c + kHalf + reach, fill.scale, last)});
    } else {
      s.row_bands.push_back({0, 0});
    }
  }
  // The order matters: clipping reads the row centres and bands, grouping reads the clipped
  // pieces, and ordering reads the grouped entries and row starts.
  clip_pieces_to_rows(s);
  group_entries_by_row(s, rows);
  order_rows(s, rows);
}

// Appends width * rows bytes to `out`. The scratch must have been prepared for at least this many
// rows.
void fill_rows(const FillScratch& s, uint32_t mode, float pen_x, uint32_t x0, uint32_t width,
               uint32_t rows, std::vector<uint8_t>& out, FillStats* stats) {
  const float across = mode == kSubpixelCoverageMode ? 3.0f : 1.0f;
  // x0 is added here and again per texel, so it cancels apart from rounding, as first_row does in
  // row_centre.
  const float pen_abs = pen_x + static_cast<float>(x0);
  for (uint32_t j = 0; j < rows; ++j) {
    const size_t row_begin = out.size();
    out.resize(row_begin + width, 0);
    const uint32_t start = s.row_starts.at(j);
    const uint32_t count = s.row_starts.at(j + 1) - start;
    if (stats != nullptr) {
      stats->texels += width;
      stats->row_entries += count;
    }
    // The resize has already written the zeros this row needs.
    if (count == 0) {
      if (stats != nullptr) stats->zero_texels += width;
      continue;
    }
    const float c = s.row_centres.at(j);
    const size_t sums = size_t{start} + j;
    for (uint32_t i = 0; i < width; ++i) {
      float u = static_cast<float>(x0 + i) + kHalf - pen_abs;
      // In this mode texels step by a third of a pixel while the box stays one pixel wide, so
      // neighbouring boxes overlap. With pen_x = 0, texel 4 is centred at 4.5 / 3 = 1.5.
      if (across != 1) u /= across;
      // By the order on x_min, the entries that start left of the box's
      // right edge come first; the rest lie wholly right of it and count
      // through the right sums alone.
      uint32_t left = 0;
      while (left < count && entry_at(s, start, left).x_min - u < kHalf)
        ++left;
      // right_sums at `left` totals the full heights of the entries from that position on, which
      // saves visiting them.
      float acc = s.right_sums.at(sums + left);
      for (uint32_t k = 0; k < left; ++k)
        acc += entry_value(entry_at(s, start, k), u, c, stats);
      // The absolute value makes the result independent of contour direction, and the cap holds
      // overlapping contours at full coverage. A sum of -0.5 gives 127.5, which rounds to 128.
      const float byte = clamp_to(round_even(outline::min_of(std::fabs(acc), 1.0f) * 255), 0, 255);
      const auto b = static_cast<uint8_t>(byte);
      out[row_begin + i] = b;
      if (stats != nullptr) {
        stats->zero_texels += b == 0 ? 1 : 0;
        stats->full_texels += b == 255 ? 1 : 0;
      }
    }
  }
}

}  // namespace tarn
