/*
 * Adds up the signed area that the pieces near a box cut from it and divides by the area of the
 * box. outline_coverage picks the bands in reach, moves each piece by its code, applies the hint
 * and clips to box and band. row_crossings then gives the parameter span inside those rows, and
 * piece_integral integrates over it.
 */
#include "tarn-text/outline/coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tarn {
namespace {

using outline::clamp_index;
using outline::PieceCrossings;

float as_float(uint32_t word) {
  return std::bit_cast<float>(word);
}

// NaN-safe clamps (NaN gives the lower bound), as the shader's are.
float clamp_to(float v, float lo, float hi) {
  return outline::min_of(outline::max_of(v, lo), hi);
}

// Where one coordinate of q(t) = a2·t² + a1·t + c0 reaches `target`,
// moving in direction `s`; 0 when it starts past it, 1 when it never
// reaches it.
float crossing(float a2, float a1, float c0, float c3, float target, float s) {
  const float c = c0 - target;
  const bool starts_past = c * s >= 0;
  const bool never_reaches = (c3 - target) * s <= 0;
  // Rounding can push the discriminant below zero, hence the clamp. Giving sq the sign of a1
  // avoids cancellation, so c / qq holds up when a2 is tiny or 0.
  const float sq = std::sqrt(outline::max_of(a1 * a1 - 4 * a2 * c, 0.0f));
  const float qq = -0.5f * (a1 + (a1 >= 0 ? sq : -sq));
  // At qq / a2 the slope has the opposite sign to a1, at c / qq the same; the root moving in
  // direction s is wanted. For a2 = 0, a1 = 2, c = -1, s = 1, qq is -2 and t = 0.5.
  const bool use_r1 = (a1 < 0) == (s > 0);
  const float num = use_r1 ? qq : c;
  const float den = use_r1 ? a2 : qq;
  const float t = den != 0 ? clamp_to(num / den, 0, 1) : 0;
  return starts_past ? 0 : (never_reaches ? 1 : t);
}

struct CoveragePiece {
  OutlinePoint p0, p1, p2;
  uint32_t code = 0;
  float right = 0;
};

CoveragePiece read_piece(std::span<const OutlineTexel> texels, uint32_t index) {
  const OutlineTexel a = outline_texel(texels, index);
  const OutlineTexel b = outline_texel(texels, index + 1);
  return CoveragePiece{{as_float(a.words[0]), as_float(a.words[1])},
                       {as_float(a.words[2]), as_float(a.words[3])},
                       {as_float(b.words[0]), as_float(b.words[1])},
                       b.words[2],
                       as_float(b.words[3])};
}

OutlinePoint sub(OutlinePoint a, OutlinePoint b) {
  return {a.x - b.x, a.y - b.y};
}

}  // namespace

OutlineTexel outline_texel(std::span<const OutlineTexel> texels, uint32_t index) {
  return index < texels.size() ? texels[index] : OutlineTexel{};
}

HintTransform read_hint_record(std::span<const OutlineTexel> texels, uint32_t index) {
  const OutlineTexel a = outline_texel(texels, index);
  const OutlineTexel b = outline_texel(texels, index + 1);
  const OutlineTexel c = outline_texel(texels, index + 2);
  return HintTransform{
      as_float(a.words[0]), as_float(a.words[1]), as_float(a.words[2]), as_float(a.words[3]),
      as_float(b.words[0]), as_float(b.words[1]), as_float(b.words[2]), as_float(b.words[3]),
      as_float(c.words[0]), as_float(c.words[1]), as_float(c.words[2]),
  };
}

namespace outline {

uint32_t walkable(uint32_t count, std::span<const OutlineTexel> texels) {
  return static_cast<uint32_t>(std::min<uint64_t>(count, texels.size()));
}

uint32_t clamp_index(float value, uint32_t last) {
  // Both tests come before the cast, since converting a NaN or out-of-range float to an integer is
  // undefined.
  if (!(value > 0)) return 0;
  if (value >= static_cast<float>(last)) return last;
  return static_cast<uint32_t>(value);
}

PieceCrossings row_crossings(float q1y, float q2y, float q3y, float lo, float hi) {
  const float a2 = q1y - 2 * q2y + q3y;
  const float a1 = 2 * (q2y - q1y);
  const bool rising = q3y >= q1y;
  const float s = rising ? 1.0f : -1.0f;
  // A rising piece enters at lo, a falling one at hi. For y going evenly from 0 to 2 with rows 0.5
  // to 1.5, the parameters are 0.25 and 0.75.
  return {crossing(a2, a1, q1y, q3y, rising ? lo : hi, s),
          crossing(a2, a1, q1y, q3y, rising ? hi : lo, s)};
}

float piece_integral(OutlinePoint q1, OutlinePoint q2, OutlinePoint q3, PieceCrossings rows,
                     float hx) {
  if (rows.leave <= rows.enter) return 0;
  const OutlinePoint a2{q1.x - 2 * q2.x + q3.x, q1.y - 2 * q2.y + q3.y};
  const OutlinePoint a1{2 * (q2.x - q1.x), 2 * (q2.y - q1.y)};
  const bool x_rising = q3.x >= q1.x;
  const float s = x_rising ? 1.0f : -1.0f;
  const float tz = crossing(a2.x, a1.x, q1.x, q3.x, -hx, s);
  const float tw = crossing(a2.x, a1.x, q1.x, q3.x, hx, s);
  const float tcx = clamp_to(tz, rows.enter, rows.leave);
  const float tcy = clamp_to(tw, rows.enter, rows.leave);
  // A piece moving left meets hx before -hx, so the two crossings swap roles.
  const float t1 = x_rising ? tcx : tcy;
  const float t2 = outline::max_of(x_rising ? tcy : tcx, t1);

  float inside = 0;
  if (t2 > t1) {
    const float tm = (t1 + t2) / 2;
    const float d = (t2 - t1) / 2;
    const float x_mid = (a2.x * tm + a1.x) * tm + q1.x + hx;
    const OutlinePoint dmid{2 * a2.x * tm + a1.x, 2 * a2.y * tm + a1.y};
    // Expanding around the middle tm cancels the odd powers, so these two terms are the exact
    // integral of (x + hx) dy.
    inside = 2 * d * x_mid * dmid.y + (2 * d * d * d / 3) * (a2.x * dmid.y + 2 * a2.y * dmid.x);
  }
  // Right of the box the integrand is the constant 2 * hx: after t2 for a piece moving right,
  // before t1 for one moving left. Left of the box it is zero.
  const float ra = x_rising ? t2 : rows.enter;
  const float rb = x_rising ? rows.leave : t1;
  const float dr = outline::max_of(rb - ra, 0.0f);
  const float tmr = (ra + rb) / 2;
  const float right = dr * (2 * a2.y * tmr + a1.y) * (2 * hx);
  return inside + right;
}

}  // namespace outline

float outline_coverage(std::span<const OutlineTexel> texels, uint32_t record, uint32_t hint,
                       OutlinePoint local, float scale, float r, float hw) {
  const float hx = hw;
  const OutlineTexel header = outline_texel(texels, record);
  const uint32_t first_band = header.words[0];
  // A damaged record may claim more bands or pieces than the array holds;
  // those past its end read as zeros and add nothing, so they are not
  // walked.
  const uint32_t bands = outline::walkable(header.words[1], texels);
  const float y0 = as_float(header.words[2]);
  const float inv_h = as_float(header.words[3]);
  const bool hinted = hint != 0;
  const HintTransform h = hinted ? read_hint_record(texels, hint) : HintTransform{};
  const float reach = hinted ? kOutlineHintReach : 0.0f;

  uint32_t b0 = 0, b1 = 0;
  if (bands > 1) {
    const uint32_t last = bands - 1;
    // Dilation moves pieces up by at most 2r and never down, so just the lower end is widened for
    // it. With local.y = 10, hw = 0.5, r = 0.25 and no hint, the rows are 9 to 10.5.
    b0 = clamp_index(std::floor(((local.y - hw - 2 * r - reach) / scale - y0) * inv_h), last);
    b1 = clamp_index(std::floor(((local.y + hw + reach) / scale - y0) * inv_h), last);
  }
  if (b0 > b1) return 0;

  float acc = 0;
  for (uint32_t b = b0; b <= b1; ++b) {
    // A single band is not cut; its inv_h can be 0, which the divisions below could not take.
    float e0 = -3.0e38f, e1 = 3.0e38f;
    if (bands > 1) {
      e0 = (y0 + static_cast<float>(b) / inv_h) * scale;
      e1 = (y0 + static_cast<float>(b + 1) / inv_h) * scale;
    }
    const OutlineTexel entry = outline_texel(texels, first_band + b);
    const uint32_t first_piece = entry.words[0];
    const uint32_t count = outline::walkable(entry.words[1], texels);
    const bool sorted = entry.words[1] > 4;
    for (uint32_t k = 0; k < count; ++k) {
      const CoveragePiece piece = read_piece(texels, first_piece + 2 * k);
      // r is the furthest a piece moves sideways, so this one stays left of the box and adds
      // nothing. In a sorted band the later right edges are no larger, so the walk can end.
      if (piece.right * scale + r - local.x <= -hx) {
        if (sorted) break;
        continue;
      }
      const uint32_t code = piece.code;
      const OutlinePoint oa{(static_cast<float>(code & 3) - 1) * r,
                            static_cast<float>((code >> 2) & 3) * r};
      const OutlinePoint ob{(static_cast<float>((code >> 4) & 3) - 1) * r,
                            static_cast<float>((code >> 6) & 3) * r};
      OutlinePoint p0{piece.p0.x * scale + oa.x, piece.p0.y * scale + oa.y};
      OutlinePoint p1{piece.p1.x * scale + oa.x, piece.p1.y * scale + oa.y};
      OutlinePoint p2{piece.p2.x * scale + ob.x, piece.p2.y * scale + ob.y};
      // The band edges follow the piece's move, and the hint below, so a piece listed in two
      // neighbouring bands is cut at the same height in both and not counted twice.
      float be0 = e0 + oa.y, be1 = e1 + oa.y;
      if (hinted) {
        p0.y = h.apply(p0.y);
        p1.y = h.apply(p1.y);
        p2.y = h.apply(p2.y);
        be0 = h.apply(be0);
        be1 = h.apply(be1);
      }
      float wlo = -hw, whi = hw;
      if ((code & 0x100) != 0) {
        // A connector is a straight line between its moved ends, so its control is placed after
        // the move and the hint.
        p1 = {(p0.x + p2.x) / 2, (p0.y + p2.y) / 2};
      } else {
        wlo = outline::max_of(wlo, be0 - local.y);
        whi = outline::min_of(whi, be1 - local.y);
      }
      const OutlinePoint q1 = sub(p0, local), q2 = sub(p1, local), q3 = sub(p2, local);
      const float lo = outline::max_of(wlo, outline::min_of(q1.y, q3.y));
      const float hi = outline::min_of(whi, outline::max_of(q1.y, q3.y));
      if (hi <= lo || outline::max_of(q1.x, q3.x) <= -hx) continue;
      if (outline::min_of(q1.x, q3.x) >= hx) {
        // Wholly right of the box, each row counts at full width and no roots are needed. With hx
        // = hw = 0.5 and y from -1 to 0.2 in an uncut window, this adds 0.2 + 0.5 = 0.7.
        acc += 2 * hx * (clamp_to(q3.y, wlo, whi) - clamp_to(q1.y, wlo, whi));
        continue;
      }
      acc +=
          outline::piece_integral(q1, q2, q3, outline::row_crossings(q1.y, q2.y, q3.y, lo, hi), hx);
    }
  }
  // The box measures 2 * hx by 2 * hw; overlapping contours can sum past that, hence the cap.
  return outline::min_of(std::fabs(acc) / (4 * hx * hw), 1.0f);
}

}  // namespace tarn
