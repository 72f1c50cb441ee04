#pragma once

// How much of an axis-aligned box a glyph covers, computed exactly from its
// banded outline record: the signed area left of every quadratic piece is
// integrated in closed form over the box's rows and summed. The CPU boot
// renderer, the row fills of outline masks and the GPU outline shader all
// evaluate this one formula.

#include <array>
#include <cstdint>
#include <span>

#include "tarn-text/outline/outline_path.h"

namespace tarn {

// Four 32-bit words, read as u32 or as f32 bits.
struct OutlineTexel {
  std::array<uint32_t, 4> words{};
  friend bool operator==(const OutlineTexel&, const OutlineTexel&) = default;
};

// How far a vertical hint may move a piece, in rest pixels.
inline constexpr float kOutlineHintReach = 1.5f;

// The vertical hint of small text: a piecewise-linear map of y (pixels, y
// up) that puts the x-height and the cap height on whole pixels.
struct HintTransform {
  double neg_d = 0;  // minus the upward shift; not read by the map
  double lo = 0;
  double x = 0;
  double xt = 0;
  double middle = 0;
  double mt = 0;
  double cap = 0;
  double ct = 0;
  double s1 = 0;
  double s2 = 0;
  double s3 = 0;

  // Evaluated in T: the fills use f32 (as the GPU does), the CPU mask
  // rasteriser f64.
  template <class T>
  [[nodiscard]] T apply(T y) const {
    if (y < T(lo)) return y;
    if (y <= T(x)) return (y - T(lo)) * T(s1) + T(lo);
    if (y <= T(middle)) return (y - T(x)) * T(s2) + T(xt);
    if (y <= T(cap)) return y + (T(mt) - T(middle));
    return (y - T(cap)) * T(s3) + T(ct);
  }
  friend bool operator==(const HintTransform&, const HintTransform&) = default;
};

// The texel at `index`; past the end of the array, four zero words.
[[nodiscard]] OutlineTexel outline_texel(std::span<const OutlineTexel> texels, uint32_t index);
// The hint record of three texels at `index`, as f32 values.
[[nodiscard]] HintTransform read_hint_record(std::span<const OutlineTexel> texels, uint32_t index);

// The coverage, in [0, 1], of the square box of half-size `hw` centred at
// `local` (rest pixels from the glyph's pen, y up) by record `record`
// scaled by `scale` (rest pixels per font unit), dilated by `r` and hinted
// by hint record `hint` (0: none). Pure; any thread.
[[nodiscard]] float outline_coverage(std::span<const OutlineTexel> texels, uint32_t record,
                                     uint32_t hint, OutlinePoint local, float scale, float r,
                                     float hw);

namespace outline {

// The two parameters where a piece's y crosses its row targets, and the
// piece integral ∫ clamp(x + hx, 0, 2hx) dy between them, for a piece
// relative to the box centre. Shared by the per-box and the row fills.
struct PieceCrossings {
  float enter = 0;  // T.x
  float leave = 0;  // T.y
};
[[nodiscard]] PieceCrossings row_crossings(float q1y, float q2y, float q3y, float lo, float hi);
[[nodiscard]] float piece_integral(OutlinePoint q1, OutlinePoint q2, OutlinePoint q3,
                                   PieceCrossings rows, float hx);

// fmin and fmax, inline: a NaN operand gives the other one.
inline float min_of(float a, float b) {
  return (a < b || b != b) ? a : b;
}
inline float max_of(float a, float b) {
  return (a > b || b != b) ? a : b;
}

// A band or piece count no larger than the texel array: a valid record
// never lists more.
[[nodiscard]] uint32_t walkable(uint32_t count, std::span<const OutlineTexel> texels);

// A float to an unsigned band or row number, saturating: NaN and negative
// values give 0, values past `last` give `last`.
[[nodiscard]] uint32_t clamp_index(float value, uint32_t last);

}  // namespace outline
}  // namespace tarn
