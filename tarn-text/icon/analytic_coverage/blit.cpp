/*
 * Turns one band of one pixel row, bounded by a left and a right side, into byte coverage in the
 * mask, with x in 16.16 fixed point. `cover_trapezoid_row` orders the corners and splits the band
 * into a partial left end, a run of full pixels and a partial right end. Ends wider than two
 * pixels, and bands too narrow to split, go to `cover_sloped_row`, which starts from full coverage
 * and takes away what lies outside each side. Bands of one row build up in the mask, so writes add
 * and stop at 255, except for the direct store in `write_single`.
 */
#include "tarn-text/icon/analytic_coverage/blit.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <vector>

#include "base/int_math.h"

namespace tarn::icon::analytic_coverage {

namespace blit {
namespace {

constexpr int32_t kOne = 65536;
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Rounds up to a whole pixel, 65537 becoming 131072. The sum is taken in 64 bits because v + 65535
// can pass the int32 range.
int32_t ceil_fixed(int32_t v) {
  return static_cast<int32_t>((static_cast<int64_t>(v) + 65535) & ~int64_t{65535});
}
int32_t floor_fixed(int32_t v) {
  return v & ~int32_t{65535};
}
int64_t ceil_int(int64_t v) {
  return (v + 65535) >> 16;
}

// Area of a right triangle with base a (at most one pixel) under inverse
// slope s, as a byte.
uint8_t tri(int32_t a, int32_t s) {
  // The final shift by 8 also holds the halving of the triangle: a = 65536 and s = 65536 give 32 ×
  // 32 × 32 = 32768, then 128, half a pixel.
  const uint32_t p = static_cast<uint32_t>(a >> 11) * static_cast<uint32_t>(a >> 11) *
                     static_cast<uint32_t>(s >> 11);
  return static_cast<uint8_t>(p >> 8);
}

// Area of a piece inside one pixel, as the mean of its upper and lower widths: 32768 and 65536
// give 49152, then 192.
uint8_t halve_area(int32_t p, int32_t q) {
  return static_cast<uint8_t>(((static_cast<int64_t>(p) + q) / 2) >> 8);
}

inline void add(CoverageMask& mask, int32_t row, int64_t x, uint8_t v) {
  if (uint8_t* p = mask.at(static_cast<int32_t>(x), row))
    *p = static_cast<uint8_t>(std::min(255, *p + v));
}

// The byte index of (x, row), which may lie outside the bytes.
int64_t index_of(const CoverageMask& mask, int32_t row, int64_t x) {
  // The + 1 steps over the spare byte in front, as `CoverageMask::at` does.
  return (static_cast<int64_t>(row) - mask.top) * static_cast<int64_t>(mask.stride) +
         (x - mask.left) + 1;
}

// Adds v to `count` pixels from x on, as `add` does one at a time.
void add_run(CoverageMask& mask, int32_t row, int64_t x, int64_t count, uint8_t v) {
  const int64_t start = index_of(mask, row, x);
  // Clipping the range to the bytes once stands in for the null test that `add` makes per pixel.
  const int64_t from = std::max<int64_t>(start, 0);
  const int64_t to = std::min(start + count, static_cast<int64_t>(mask.bytes.size()));
  uint8_t* p = mask.bytes.data();
  for (int64_t i = from; i < to; ++i)
    p[i] = static_cast<uint8_t>(std::min(255, p[i] + v));
}

// Adds values[i] to the pixel x + i, as `add` does one at a time.
void add_values(CoverageMask& mask, int32_t row, int64_t x, std::span<const uint8_t> values) {
  const int64_t start = index_of(mask, row, x);
  const int64_t from = std::max<int64_t>(start, 0);
  const int64_t to = std::min(start + static_cast<int64_t>(values.size()),
                              static_cast<int64_t>(mask.bytes.size()));
  uint8_t* p = mask.bytes.data();
  for (int64_t i = from; i < to; ++i)
    p[i] = static_cast<uint8_t>(std::min(255, p[i] + values[static_cast<size_t>(i - start)]));
}

// For a band of full height with no neighbour near, the area replaces the byte. Otherwise it is
// scaled by the band's height and added: full_alpha 128 and area 128 add 64.
inline void write_single(CoverageMask& mask, int32_t row, int64_t x, uint8_t area,
                         uint8_t full_alpha, bool crowded) {
  uint8_t* p = mask.at(static_cast<int32_t>(x), row);
  if (p == nullptr) return;
  if (full_alpha == 255 && !crowded) {
    *p = area;
  } else {
    *p = static_cast<uint8_t>(std::min(255, *p + ((full_alpha * area) >> 8)));
  }
}

void sub_sat(uint8_t& a, uint8_t v) {
  a = a > v ? static_cast<uint8_t>(a - v) : 0;
}

// Per-pixel area below a left side from l to r (l inside the first pixel).
void alpha_below_line(uint8_t* out, int32_t l, int32_t r, int32_t s, uint8_t full_alpha) {
  const int64_t m = ceil_int(r);
  if (m <= 0) return;
  if (m == 1) {
    out[0] = static_cast<uint8_t>((full_alpha * halve_area(l, r)) >> 8);
    return;
  }
  // The last pixel holds a triangle; its shift by 25 is 24 to reach a byte and one more for the
  // half. Pixels before it take the height at their middle, hence s >> 1, and the first is full
  // less its opposite triangle. From l = 0 to r = 196608 with s = 21845 and full_alpha 255 the
  // bytes are 215, 127, 42.
  const int64_t last = r - (m - 1) * kOne;
  const int64_t last_h = (last * s) >> 16;
  out[m - 1] = static_cast<uint8_t>((last * last_h) >> 25);
  int32_t acc = base::saturating_add(base::saturating_cast<int32_t>(last_h), s >> 1);
  for (int64_t i = m - 2; i >= 1; --i) {
    out[i] = static_cast<uint8_t>(acc >> 8);
    acc = base::saturating_add(acc, s);
  }
  out[0] = static_cast<uint8_t>(full_alpha - tri(kOne - l, s));
}

// Per-pixel area above a right side from l to r.
void alpha_above_line(uint8_t* out, int32_t l, int32_t r, int32_t s, uint8_t full_alpha) {
  const int64_t m = ceil_int(r);
  if (m <= 0) return;
  if (m == 1) {
    out[0] = static_cast<uint8_t>((full_alpha * (((int64_t{131072} - l - r) >> 9) & 255)) >> 8);
    return;
  }
  // Mirror of `alpha_below_line`: the triangle is in the first pixel and the height grows to the
  // right.
  const int64_t first = kOne - l;
  const int64_t first_h = (first * s) >> 16;
  out[0] = static_cast<uint8_t>((first * first_h) >> 25);
  int32_t acc = base::saturating_add(base::saturating_cast<int32_t>(first_h), s >> 1);
  for (int64_t i = 1; i <= m - 2; ++i) {
    out[i] = static_cast<uint8_t>(acc >> 8);
    acc = base::saturating_add(acc, s);
  }
  out[m - 1] = static_cast<uint8_t>(full_alpha - tri(static_cast<int32_t>(r - (m - 1) * kOne), s));
}

// Both halves are filled before use, so what an earlier row left does not
// matter.
uint8_t* long_row_buffer(size_t size) {
  // Growth may move the bytes, so a pointer from an earlier call must not be kept across a longer
  // row.
  thread_local std::vector<uint8_t> buffer;
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

}  // namespace

// Needs ul <= ll and ur <= lr, which `cover_trapezoid_row` arranges, so that ul lies in the first
// pixel touched and lr in or at the end of the last.
void cover_sloped_row(CoverageMask& mask, int32_t row, int32_t ul, int32_t ur, int32_t ll,
                      int32_t lr, int32_t left_inv_slope, int32_t right_inv_slope,
                      uint8_t full_alpha, bool crowded) {
  const int64_t L = ul >> 16;
  const int64_t R = ceil_int(lr);
  const int64_t len = R - L;
  if (len == 1) {
    write_single(mask, row, L, halve_area(ur - ul, lr - ll), full_alpha, crowded);
    return;
  }
  if (len <= 0) return;
  // Rows up to 63 pixels live on the stack; longer ones in a buffer kept
  // per thread, so that a large fill allocates once, not once a row.
  constexpr int64_t kQuick = 64;
  std::array<uint8_t, 2 * kQuick> quick;
  uint8_t* rows = quick.data();
  if (len + 1 > kQuick) rows = long_row_buffer(static_cast<size_t>(2 * (len + 1)));
  const std::span<uint8_t> alphas(rows, static_cast<size_t>(len + 1));
  const std::span<uint8_t> temp(rows + len + 1, static_cast<size_t>(len + 1));
  std::fill(alphas.begin(), alphas.end(), full_alpha);
  std::fill(temp.begin(), temp.end(), 0);

  const int64_t uL = L, lL = ceil_int(ll);
  // The side crosses one pixel boundary, t. The first pixel keeps just the triangle right of the
  // side, and the second loses the triangle left of it.
  if (uL + 2 == lL) {
    const int32_t t = floor_fixed(ul) + kOne;
    sub_sat(alphas[0], static_cast<uint8_t>(full_alpha - tri(t - ul, left_inv_slope)));
    sub_sat(alphas[1], tri(ll - t, left_inv_slope));
  } else {
    alpha_below_line(temp.data(), ul & 65535, ll - floor_fixed(ul), left_inv_slope, full_alpha);
    for (int64_t i = uL; i < lL && i - L < len + 1; ++i)
      sub_sat(alphas[i - L], temp[i - L]);
  }

  const int64_t uR = ur >> 16, lR = R;
  if (uR + 2 == lR) {
    const int32_t t = floor_fixed(ur) + kOne;
    sub_sat(alphas[len - 2], tri(t - ur, right_inv_slope));
    sub_sat(alphas[len - 1], static_cast<uint8_t>(full_alpha - tri(lr - t, right_inv_slope)));
  } else if (uR >= L) {
    // `temp` still holds the left side's areas. A right side standing on a pixel boundary gives r
    // = 0 below and takes nothing away.
    std::fill(temp.begin(), temp.end(), 0);
    alpha_above_line(temp.data() + (uR - L), ur & 65535, lr - floor_fixed(ur), right_inv_slope,
                     full_alpha);
    for (int64_t i = uR; i < lR; ++i)
      sub_sat(alphas[i - L], temp[i - L]);
  }
  add_values(mask, row, L, alphas.first(static_cast<size_t>(len)));
}

void cover_trapezoid_row(CoverageMask& mask, int32_t row, int32_t ul, int32_t ur, int32_t ll,
                         int32_t lr, int32_t left_inv_slope, int32_t right_inv_slope,
                         uint8_t full_alpha, bool crowded) {
  if (ur < ul) return;
  if (lr < ll) {
    // The sides cross inside the band, so the lower corners become one point, the middle of the x
    // range both sides share. With ul = 0, ur = 131072, ll = 131072 and lr = 65536 the range is
    // 65536 to 131072 and the point 98304.
    const int64_t lo = std::max(std::min(ul, ll), std::min(ur, lr));
    const int64_t hi = std::min(std::max(ul, ll), std::max(ur, lr));
    ll = lr = static_cast<int32_t>((lo + hi) / 2);
  }
  if (ul == ur && ll == lr) return;
  // Coverage within a row is the same whichever end of a side is on top, and the inverse slopes
  // carry no sign, so each side can be turned to run rightwards.
  if (ul > ll) std::swap(ul, ll);
  if (ur > lr) std::swap(ur, lr);

  // Pixels between the joins are fully covered. For ul = 0.25, ll = 0.75, ur = 3.5 and lr = 3.75
  // pixels the joins are 1 and 3: pixels 1 and 2 are full, pixel 0 gets 128 and pixel 3 gets 160.
  const int32_t join_left = ceil_fixed(ll);
  const int32_t join_right = floor_fixed(ur);
  if (join_left > join_right) {
    cover_sloped_row(mask, row, ul, ur, ll, lr, left_inv_slope, right_inv_slope, full_alpha,
                     crowded);
    return;
  }
  if (ul < join_left) {
    const int64_t n = ceil_int(static_cast<int64_t>(join_left) - ul);
    if (n == 1) {
      write_single(mask, row, ul >> 16, halve_area(join_left - ul, join_left - ll), full_alpha,
                   crowded);
    } else if (n == 2) {
      const int32_t first = join_left - kOne - ul;
      const int32_t second = ll - join_left + kOne;
      add(mask, row, ul >> 16, tri(first, left_inv_slope));
      add(mask, row, (ul >> 16) + 1,
          static_cast<uint8_t>(full_alpha - tri(second, left_inv_slope)));
    } else {
      // The join acts as a vertical right side on a pixel boundary, so just the left side shapes
      // this piece.
      cover_sloped_row(mask, row, ul, join_left, ll, join_left, left_inv_slope, kMax, full_alpha,
                       crowded);
    }
  }
  if (join_left < join_right) {
    const int64_t first = join_left >> 16;
    const int64_t count = (static_cast<int64_t>(ur) - join_left) >> 16;
    add_run(mask, row, first, count, full_alpha);
  }
  if (lr > join_right) {
    const int64_t n = ceil_int(static_cast<int64_t>(lr) - join_right);
    if (n == 1) {
      write_single(mask, row, ur >> 16, halve_area(lr - join_right, ur - join_right), full_alpha,
                   crowded);
    } else if (n == 2) {
      const int32_t first = join_right + kOne - ur;
      const int32_t second = lr - join_right - kOne;
      add(mask, row, ur >> 16, static_cast<uint8_t>(full_alpha - tri(first, right_inv_slope)));
      add(mask, row, (ur >> 16) + 1, tri(second, right_inv_slope));
    } else {
      cover_sloped_row(mask, row, join_right, ur, join_right, lr, kMax, right_inv_slope, full_alpha,
                       crowded);
    }
  }
}

}  // namespace blit
}  // namespace tarn::icon::analytic_coverage
