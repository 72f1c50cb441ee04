/*
 * Converts a path into edges that run downwards, and advances curved edges one straight segment at
 * a time. `collect_edges` walks the verbs and closes each contour; the push functions cut curves
 * at their y extrema, convert to fixed point and append an edge whose first segment is already
 * set. After that, `step_curve` replaces a used-up segment with the next one from the forward
 * differences kept in the edge. Segment ends are snapped in y to quarter pixels, which lets the
 * row walk work in whole, half and quarter bands. The sign of `steps` tells the curve kinds apart:
 * positive counts down for quadratics, negative counts up for cubics, and zero means nothing is
 * left.
 */
#include "tarn-text/icon/analytic_coverage/edge.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "base/int_math.h"
#include "tarn-core/geometry_ops.h"
#include "tarn-text/icon/path.h"

namespace tarn::icon::analytic_coverage {
namespace {

using base::wrapping_add;
using base::wrapping_mul;
using base::wrapping_sub;

// Shifts as unsigned, so that bits leaving the top are dropped without signed overflow.
int32_t shl(int32_t v, int s) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) << s);
}
// Wraps a wide intermediate to 32 bits, as the fixed-point format does.
int32_t w32(int64_t v) {
  return static_cast<int32_t>(v);
}
int32_t to_fdot8(float v) {
  return base::saturating_cast<int32_t>(v * 256.0f);
}
// Takes 8 fraction bits to 16, 384 (1.5 pixels) becoming 98304. The product wraps, so just
// coordinates within about 8192 pixels of zero keep their value.
int32_t fdot8_to_fixed(int32_t u) {
  return wrapping_mul(u, int32_t{1024}) >> 2;
}
// Rounds to the nearest multiple of 16384, a quarter pixel: 20000 becomes 16384.
int32_t snap_quarter(int32_t y) {
  return wrapping_add(y, int32_t{8192}) & ~int32_t{16383};
}
int32_t round_pixel(int32_t y) {
  return wrapping_add(y, int32_t{32768}) & ~int32_t{65535};
}
int32_t sixty_fourths(int32_t diff16) {
  return diff16 >> 10;
}

// The two ends lie on the same quarter pixel.
bool no_height(int32_t y0, int32_t y1) {
  return (wrapping_add(y0, int32_t{32}) >> 6) == (wrapping_add(y1, int32_t{32}) >> 6);
}

// The lowest int32 has no positive counterpart and `std::abs` of it is undefined, so it maps to
// the highest.
int32_t abs32(int32_t v) {
  return v == kMin32 ? kMax32 : std::abs(v);
}

// Picks the log2 of the segment count from a cheap length estimate, the longer axis plus half the
// shorter. Each fourfold distance adds one to the shift, as halving a step cuts the chord error to
// about a quarter. For ex = 1024 and ey = 0, dist is 32, which has 6 bits, so the shift is 3.
int diff_shift(int32_t ex, int32_t ey) {
  const int64_t ax = abs32(ex), ay = abs32(ey);
  const int64_t dist = (std::max(ax, ay) + (std::min(ax, ay) >> 1) + 16) >> 5;
  if (dist <= 0) return 0;
  return (64 - std::countl_zero(static_cast<uint64_t>(dist))) >> 1;
}

// Copied into each new edge: a copy of a constant is several times cheaper
// than the string store a default-constructed edge compiles to.
constexpr CoverageEdge kBlankEdge{};

// Placed at the lowest or highest int32 in x and y. The tail's y_top is thus past the y of any
// band, which ends the walk's loops without a null test.
CoverageEdge sentinel(int32_t v) {
  CoverageEdge e;
  e.x = e.x_top = v;
  e.y = e.y_top = e.y_bottom = v;
  e.dx = 0;
  e.inv_slope = kMax32;
  e.winding = 1;
  return e;
}

// Repeated interpolation at t. dst[0..3] and dst[3..6] are the two parts and share dst[3].
void chop_cubic(const Point src[4], Point dst[7], float t) {
  const Point ab = lerp(src[0], src[1], t), bc = lerp(src[1], src[2], t),
              cd = lerp(src[2], src[3], t);
  const Point abc = lerp(ab, bc, t), bcd = lerp(bc, cd, t);
  dst[0] = src[0];
  dst[1] = ab;
  dst[2] = abc;
  dst[3] = lerp(abc, bcd, t);
  dst[4] = bcd;
  dst[5] = cd;
  dst[6] = src[3];
}

// Splits a cubic at its y extrema (at most two), flattening the y of the
// control points next to each split.
int chop_cubic_at_y_extrema(const Point src[4], Point dst[10]) {
  const float a = src[0].y, b = src[1].y, c = src[2].y, d = src[3].y;
  float t[2];
  // The arguments are the coefficients of the y derivative, divided by 3.
  const int roots = unit_quad_roots(d - a + 3 * (b - c), 2 * (a - b - b + c), b - a, t);
  if (roots == 0) {
    std::copy(src, src + 4, dst);
    return 0;
  }
  chop_cubic(src, dst, t[0]);
  if (roots == 2) {
    // The second part is copied out because the next split writes over dst[3..9].
    Point rest[4] = {dst[3], dst[4], dst[5], dst[6]};
    float t2;
    // The second root is rescaled to the part that is left: roots 0.25 and 0.75 give 0.5 / 0.75,
    // about 0.667.
    if (valid_unit_divide(t[1] - t[0], 1 - t[0], &t2)) {
      chop_cubic(rest, dst + 3, t2);
    } else {
      // With no usable split, the third piece shrinks to the end point and has no height.
      dst[7] = dst[8] = dst[9] = rest[3];
    }
  }
  // At an extremum the tangent is level. Setting the neighbours to the same y keeps rounding from
  // making a piece turn back.
  dst[2].y = dst[4].y = dst[3].y;
  if (roots == 2) dst[5].y = dst[7].y = dst[6].y;
  return roots;
}

}  // namespace

// Returns false, with x, y and the slopes left as they were, when the segment is less than 1/64
// pixel high. Callers rely on this to move on to the next step.
bool CoverageEdge::set_segment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t slope) {
  if (y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    winding = -winding;
  }
  const int32_t height6 = sixty_fourths(wrapping_sub(y1, y0));
  if (height6 == 0) return false;
  x = x_top = x0;
  dx = slope;
  y = y_top = y0;
  y_bottom = y1;
  // The inverse slope is |dy / dx| in 16.16, read from a table while s, the slope in 1/64, stays
  // below 1024. A slope of 131072 (2.0) gives s = 128 and 4194304 / 128 = 32768, or 0.5.
  const int32_t s = abs32(slope >> 10);
  const int32_t dx6 = sixty_fourths(wrapping_sub(x1, x0));
  if (slope == 0 || dx6 == 0) {
    inv_slope = kMax32;
  } else if (s == 0) {
    inv_slope = 0;
  } else if (s <= 1023) {
    inv_slope = fixed::inverse22(s);
  } else {
    inv_slope = abs32(fixed::quick_div(height6, dx6));
  }
  return true;
}

// Repeats until a step yields a segment with height or the steps run out, since small steps may
// snap to nothing. False means that the curve has ended.
bool CoverageEdge::step_quad() {
  int32_t count = steps;
  int32_t ox = cur_x, oy = cur_y;
  int32_t nx = ox, ny = oy;
  bool result = false;
  do {
    int32_t new_sx, new_sy, slope;
    if (--count > 0) {
      nx = wrapping_add(ox, d1x >> step_shift);
      ny = wrapping_add(oy, d1y >> step_shift);
      const int64_t step_y = std::abs(static_cast<int64_t>(d1y >> step_shift));
      // Steps of at least two pixels in y, unless nearly level, end on a whole row, which spares
      // the walk partial bands. Shorter steps end on a quarter pixel and keep their x.
      if (step_y >= 131072 &&
          64 * std::abs(static_cast<int64_t>(d1y)) > std::abs(static_cast<int64_t>(d1x))) {
        const int32_t h6 = sixty_fourths(wrapping_sub(ny, snap_y));
        slope = h6 == 0 ? kMax32 : fixed::quick_div(sixty_fourths(wrapping_sub(nx, snap_x)), h6);
        new_sy = std::min(end_y, round_pixel(ny));
        // Slides x along the slope to match the rounded y: with ny at 3.6, new_sy at 4.0 and slope
        // 0.5, x moves right by 0.2.
        new_sx = fixed::clamp_i64(
            nx - ((static_cast<int64_t>(slope) * (static_cast<int64_t>(ny) - new_sy)) >> 16));
      } else {
        new_sy = std::min(end_y, snap_quarter(ny));
        new_sx = nx;
        const int32_t h6 = sixty_fourths(wrapping_sub(new_sy, snap_y));
        slope = h6 == 0 ? kMax32 : fixed::quick_div(sixty_fourths(wrapping_sub(nx, snap_x)), h6);
      }
      d1x = wrapping_add(d1x, d2x);
      d1y = wrapping_add(d1y, d2y);
    } else {
      // The last step lands on the stored end point, so rounding gathered in the differences
      // leaves no gap to the next edge.
      nx = end_x;
      ny = end_y;
      new_sx = nx;
      new_sy = ny;
      const int32_t h6 = sixty_fourths(wrapping_sub(end_y, snap_y));
      slope = h6 == 0 ? kMax32 : fixed::quick_div(sixty_fourths(wrapping_sub(nx, snap_x)), h6);
    }
    // kMax32 marks a step with no height. It sets no segment, but the snapped position below still
    // moves on.
    if (slope < kMax32) result = set_segment(snap_x, snap_y, new_sx, new_sy, slope);
    ox = nx;
    oy = ny;
    snap_x = new_sx;
    snap_y = new_sy;
  } while (count > 0 && !result);
  cur_x = nx;
  cur_y = ny;
  steps = count;
  return result;
}

// Works like `step_quad`, with a third difference and with `steps` rising from a negative value to
// zero.
bool CoverageEdge::step_cubic() {
  int32_t count = steps;
  int32_t ox = cur_x, oy = cur_y;
  int32_t nx = ox, ny = oy;
  bool result = false;
  do {
    if (++count < 0) {
      nx = wrapping_add(ox, d1x >> d_shift);
      d1x = wrapping_add(d1x, d2x >> step_shift);
      d2x = wrapping_add(d2x, d3x);
      ny = wrapping_add(oy, d1y >> d_shift);
      d1y = wrapping_add(d1y, d2y >> step_shift);
      d2y = wrapping_add(d2y, d3y);
    } else {
      nx = end_x;
      ny = end_y;
    }
    // Rounded differences could step upwards; y is held so that the edge keeps running downwards.
    ny = std::max(ny, oy);
    int32_t new_sy = snap_quarter(ny);
    // Snapping may pass the end, in which case the curve stops there early.
    if (end_y < new_sy) {
      new_sy = end_y;
      count = 0;
    }
    const int32_t h6 = sixty_fourths(wrapping_sub(new_sy, snap_y));
    const int32_t slope =
        h6 == 0 ? kMax32 : fixed::exact_div(sixty_fourths(wrapping_sub(nx, ox)), h6);
    result = set_segment(ox, snap_y, nx, new_sy, slope);
    ox = nx;
    oy = ny;
    snap_y = new_sy;
  } while (count < 0 && !result);
  cur_x = nx;
  cur_y = ny;
  steps = count;
  return result;
}

bool CoverageEdge::step_curve() {
  if (steps > 0) return step_quad();
  // Zero covers straight lines as well as curves that have used up their steps.
  if (steps == 0) return false;
  return step_cubic();
}

namespace edge {

void push_line(std::vector<CoverageEdge>& list, float x0, float y0, float x1, float y1) {
  int32_t X0 = fdot8_to_fixed(to_fdot8(x0)), X1 = fdot8_to_fixed(to_fdot8(x1));
  int32_t Y0 = snap_quarter(fdot8_to_fixed(to_fdot8(y0)));
  int32_t Y1 = snap_quarter(fdot8_to_fixed(to_fdot8(y1)));
  int32_t winding = 1;
  if (Y1 < Y0) {
    std::swap(X0, X1);
    std::swap(Y0, Y1);
    winding = -1;
  }
  // A line that snaps to no height crosses no band and adds no edge.
  if (Y0 == Y1) return;
  const int32_t dx6 = sixty_fourths(wrapping_sub(X1, X0));
  const int32_t dy6 = sixty_fourths(wrapping_sub(Y1, Y0));
  const int32_t slope = fixed::quick_div(dx6, dy6);
  int32_t inv;
  if (dx6 == 0 || slope == 0) {
    inv = kMax32;
  } else if (abs32(slope) <= 1023) {
    inv = fixed::inverse22(abs32(slope));
  } else {
    inv = abs32(fixed::quick_div(dy6, dx6));
  }

  // A vertical line at the same x as the edge before it is folded into that edge. The size test
  // keeps the two sentinels out of this.
  if (slope == 0 && list.size() > 2) {
    CoverageEdge& last = list.back();
    if (last.kind == EdgeKind::Line && last.dx == 0 && last.x == X0) {
      auto near = [](int32_t a, int32_t b) { return std::abs(static_cast<int64_t>(a) - b) < 256; };
      bool merged = true;
      // Same winding: the spans join if they touch end to end, growing the old edge up or down.
      if (winding == last.winding) {
        if (Y1 == last.y_top) {
          last.y_top = last.y = Y0;
        } else if (near(Y0, last.y_bottom)) {
          last.y_bottom = Y1;
        } else {
          merged = false;
        }
      } else if (near(Y0, last.y_top)) {
        if (near(Y1, last.y_bottom)) {
          list.pop_back();
        } else if (Y1 < last.y_bottom) {
          last.y_top = last.y = Y1;
        } else {
          last.y_top = last.y = last.y_bottom;
          last.y_bottom = Y1;
          last.winding = winding;
        }
      } else if (near(Y1, last.y_bottom)) {
        if (Y0 > last.y_top) {
          last.y_bottom = Y0;
        } else {
          last.y_bottom = last.y_top;
          last.y_top = last.y = Y0;
          last.winding = winding;
        }
      } else {
        merged = false;
      }
      if (merged) return;
    }
  }

  CoverageEdge& e = list.emplace_back(kBlankEdge);
  e.x = e.x_top = X0;
  e.dx = slope;
  e.y = e.y_top = Y0;
  e.y_bottom = Y1;
  e.inv_slope = inv;
  e.winding = winding;
  e.kind = EdgeKind::Line;
}

namespace {

void push_monotonic_quad(std::vector<CoverageEdge>& list, Point p0, Point p1, Point p2) {
  int32_t X0 = to_fdot8(p0.x), Y0 = to_fdot8(p0.y);
  const int32_t X1 = to_fdot8(p1.x), Y1 = to_fdot8(p1.y);
  int32_t X2 = to_fdot8(p2.x), Y2 = to_fdot8(p2.y);
  int32_t winding = 1;
  if (Y2 < Y0) {
    std::swap(X0, X2);
    std::swap(Y0, Y2);
    winding = -1;
  }
  if (no_height(Y0, Y2)) return;
  const int32_t ex = w32(2 * int64_t{X1} - X0 - X2) >> 2;
  const int32_t ey = w32(2 * int64_t{Y1} - Y0 - Y2) >> 2;
  int shift = diff_shift(ex, ey);
  // At least two and at most 64 segments.
  if (shift == 0) shift = 1;
  if (shift > 6) shift = 6;

  CoverageEdge& e = list.emplace_back(kBlankEdge);
  e.kind = EdgeKind::Quadratic;
  e.winding = winding;
  e.steps = 1 << shift;
  e.step_shift = shift - 1;
  // Sets up forward differences with 18 fraction bits, cut to 16 by the >> 2. `step_shift` is one
  // less than `shift` because the factor 2 of the linear term is left out of B. For x values 0,
  // 1024 and 2048, B gives d1x = 262144, four pixels, and two such steps cover the eight.
  const int32_t Ax = shl(w32(X0 - 2 * int64_t{X1} + X2), 9), Bx = shl(w32(int64_t{X1} - X0), 10);
  const int32_t Ay = shl(w32(Y0 - 2 * int64_t{Y1} + Y2), 9), By = shl(w32(int64_t{Y1} - Y0), 10);
  e.cur_x = fdot8_to_fixed(X0);
  e.cur_y = snap_quarter(fdot8_to_fixed(Y0));
  e.d1x = wrapping_add(Bx, Ax >> shift) >> 2;
  e.d1y = wrapping_add(By, Ay >> shift) >> 2;
  e.d2x = (Ax >> (shift - 1)) >> 2;
  e.d2y = (Ay >> (shift - 1)) >> 2;
  e.end_x = fdot8_to_fixed(X2);
  e.end_y = snap_quarter(fdot8_to_fixed(Y2));
  e.snap_x = e.cur_x;
  e.snap_y = e.cur_y;
  // The first segment is set here, so an edge in the list starts with real height; a curve that
  // has none is taken out again.
  if (!e.step_quad()) list.pop_back();
}

void push_monotonic_cubic(std::vector<CoverageEdge>& list, const Point pts[4]) {
  int32_t X[4], Y[4];
  for (int i = 0; i < 4; ++i) {
    X[i] = to_fdot8(pts[i].x);
    Y[i] = to_fdot8(pts[i].y);
  }
  int32_t winding = 1;
  if (Y[3] < Y[0]) {
    // Reversing all four points keeps the curve's shape while making it run downwards.
    std::swap(X[0], X[3]);
    std::swap(X[1], X[2]);
    std::swap(Y[0], Y[3]);
    std::swap(Y[1], Y[2]);
    winding = -1;
  }
  if (no_height(Y[0], Y[3])) return;
  auto dev = [](int32_t a, int32_t b, int32_t c, int32_t d) {
    // 19 / 512 is close to 1 / 27, so these are the distances from the curve at t = 1/3 and t =
    // 2/3 to its inner control points.
    const int64_t one =
        std::abs(((8 * int64_t{a} - 15 * int64_t{b} + 6 * int64_t{c} + d) * 19) >> 9);
    const int64_t two =
        std::abs(((int64_t{a} + 6 * int64_t{b} - 15 * int64_t{c} + 8 * int64_t{d}) * 19) >> 9);
    return fixed::clamp_i64(std::max(one, two));
  };
  const int32_t ex = dev(X[0], X[1], X[2], X[3]);
  const int32_t ey = dev(Y[0], Y[1], Y[2], Y[3]);
  const int s = std::min(diff_shift(ex, ey), 5);
  const int shift = s + 1;
  // In both cases `up` − `down` is 9 − s, which folds the division by the step count into the
  // shifts. s = 1 gives 8 and 0; s = 5 gives 6 and 2, where the steps shift the remaining bits
  // away.
  int up = 6, down = s - 3;
  if (down < 0) {
    down = 0;
    up = 9 - s;
  }

  CoverageEdge& e = list.emplace_back(kBlankEdge);
  e.kind = EdgeKind::Cubic;
  e.winding = winding;
  auto coefficients = [&](const int32_t* v, int32_t& cur, int32_t& d1, int32_t& d2, int32_t& d3,
                          int32_t& end) {
    const int64_t a = v[0], b = v[1], c = v[2], d = v[3];
    const int32_t B = shl(w32(3 * (b - a)), up);
    const int32_t C = shl(w32(3 * (a - b - b + c)), up);
    const int32_t D = shl(w32(d + 3 * (b - c) - a), up);
    const int32_t D3 = fixed::clamp_i64((3 * static_cast<int64_t>(D)) >> (shift - 1));
    cur = fdot8_to_fixed(v[0]);
    d1 = wrapping_add(wrapping_add(B, C >> shift), D >> (2 * shift)) >> 2;
    d2 = wrapping_add(wrapping_mul(C, int32_t{2}), D3) >> 2;
    d3 = D3 >> 2;
    end = fdot8_to_fixed(v[3]);
  };
  coefficients(X, e.cur_x, e.d1x, e.d2x, e.d3x, e.end_x);
  coefficients(Y, e.cur_y, e.d1y, e.d2y, e.d3y, e.end_y);
  e.cur_y = snap_quarter(e.cur_y);
  e.end_y = snap_quarter(e.end_y);
  e.steps = -(1 << shift);
  e.step_shift = shift;
  e.d_shift = down;
  e.snap_y = e.cur_y;
  // `step_cubic` takes its x from cur_x and does not read `snap_x`.
  e.snap_x = 0;
  if (!e.step_curve()) list.pop_back();
}

}  // namespace

void push_quad(std::vector<CoverageEdge>& list, Point p0, Point p1, Point p2) {
  const float a = p0.y, b = p1.y, c = p2.y;
  float ab = a - b, bc = b - c;
  // After this, a negative bc means that y turns between the two halves of the control polygon.
  if (ab < 0) bc = -bc;
  if (ab == 0 || bc < 0) {
    float t;
    // Splits at the turning point and levels both new control points with it. For y values 0, 4,
    // 0, t is 0.5 and the pieces run from 0 to 2 and back.
    if (valid_unit_divide(a - b, a - b - b + c, &t)) {
      const Point p01 = lerp(p0, p1, t), p12 = lerp(p1, p2, t);
      Point mid = lerp(p01, p12, t);
      Point c0{p01.x, mid.y}, c1{p12.x, mid.y};
      push_monotonic_quad(list, p0, c0, mid);
      push_monotonic_quad(list, mid, c1, p2);
      return;
    }
    // No split inside the curve was found, so the control point takes the y of the nearer end,
    // which makes the curve monotonic.
    p1.y = std::fabs(a - b) < std::fabs(b - c) ? a : c;
  }
  push_monotonic_quad(list, p0, p1, p2);
}

void push_cubic(std::vector<CoverageEdge>& list, Point p0, Point p1, Point p2, Point p3) {
  const Point src[4] = {p0, p1, p2, p3};
  Point dst[10];
  const int roots = chop_cubic_at_y_extrema(src, dst);
  // Neighbouring pieces share an end point, hence the stride of 3.
  for (int i = 0; i <= roots; ++i)
    push_monotonic_cubic(list, dst + 3 * i);
}

}  // namespace edge

void collect_edges(const Path& path, std::vector<CoverageEdge>& list) {
  list.clear();
  // `link_sorted` and the walk expect the head at index 0 and the tail at index 1. No links are
  // set while the list grows, as growth may move the edges.
  list.push_back(sentinel(kMin32));
  list.push_back(sentinel(kMax32));
  Point current{}, start{};
  bool open = false;
  size_t pi = 0, wi = 0;
  auto close_contour = [&] {
    if (open) edge::push_line(list, current.x, current.y, start.x, start.y);
    current = start;
    open = false;
  };
  for (Verb v : path.verbs) {
    const Point* p = path.points.data() + pi;
    switch (v) {
      case Verb::Move:
        // A move ends the contour before it, and filling needs that contour closed even without a
        // Close verb.
        if (open) edge::push_line(list, current.x, current.y, start.x, start.y);
        current = start = p[0];
        open = false;
        pi += 1;
        break;
      case Verb::Line:
        edge::push_line(list, current.x, current.y, p[0].x, p[0].y);
        current = p[0];
        open = true;
        pi += 1;
        break;
      case Verb::Quad:
        edge::push_quad(list, current, p[0], p[1]);
        current = p[1];
        open = true;
        pi += 2;
        break;
      case Verb::Cubic:
        edge::push_cubic(list, current, p[0], p[1], p[2]);
        current = p[2];
        open = true;
        pi += 3;
        break;
      case Verb::Conic: {
        // The result is read as pairs of a control point and an end point, each pair continuing
        // from the one before.
        const std::vector<Point> quads =
            conic_to_quads(current, p[0], p[1], path.weights[wi++], 0.25f);
        Point from = current;
        bool finite_input = std::isfinite(current.x) && std::isfinite(current.y) &&
                            std::isfinite(p[0].x) && std::isfinite(p[0].y) &&
                            std::isfinite(p[1].x) && std::isfinite(p[1].y);
        // A conic with a point that is not finite adds no edges, yet the current point and the
        // indices still advance, so later verbs read their own points.
        if (finite_input) {
          for (size_t q = 0; q + 1 < quads.size(); q += 2) {
            edge::push_quad(list, from, quads[q], quads[q + 1]);
            from = quads[q + 1];
          }
        }
        current = p[1];
        open = true;
        pi += 2;
        break;
      }
      case Verb::Close:
        close_contour();
        break;
    }
  }
  close_contour();
}

}  // namespace tarn::icon::analytic_coverage
