#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "tarn-text/icon/path.h"

// Edges of the analytic coverage rasteriser: lines and curves in 16.16
// fixed point, monotonic in y and running downwards, curves followed by
// integer forward differences one straight segment at a time.
namespace tarn::icon::analytic_coverage {

inline constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
inline constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();

enum class EdgeKind : uint8_t { Line = 0, Quadratic = 1, Cubic = 2 };

struct CoverageEdge {
  CoverageEdge* next = nullptr;  // links of the walk's sorted list
  CoverageEdge* prev = nullptr;
  int32_t x = 0;
  int32_t dx = 0;
  int32_t x_top = 0;
  int32_t y = 0;
  int32_t y_top = 0;
  int32_t y_bottom = 0;
  int32_t inv_slope = kMax32;
  int32_t steps = 0;
  int32_t step_shift = 0;
  int32_t winding = 1;
  int32_t cur_x = 0, cur_y = 0;
  int32_t d1x = 0, d1y = 0;
  int32_t d2x = 0, d2y = 0;
  int32_t d3x = 0, d3y = 0;
  int32_t end_x = 0, end_y = 0;
  int32_t snap_x = 0, snap_y = 0;
  int32_t d_shift = 0;
  EdgeKind kind = EdgeKind::Line;

  bool set_segment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t slope);
  bool step_quad();
  bool step_cubic();
  bool step_curve();
};

// The edge list of a path into `list` (cleared first, its capacity kept):
// head and tail sentinels, then the path's edges in path order. Every
// contour is closed for filling.
void collect_edges(const Path& path, std::vector<CoverageEdge>& list);

namespace edge {
void push_line(std::vector<CoverageEdge>& list, float x0, float y0, float x1, float y1);
void push_quad(std::vector<CoverageEdge>& list, Point p0, Point p1, Point p2);
void push_cubic(std::vector<CoverageEdge>& list, Point p0, Point p1, Point p2, Point p3);
}  // namespace edge

// Fixed-point helpers shared with the walk, inline because the edge steps
// call them once per segment.
namespace fixed {
inline int32_t clamp_i64(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, kMin32, kMax32));
}
inline int32_t exact_div(int32_t a, int32_t b) {
  if (a >= -32768 && a <= 32767) return (a * 65536) / b;
  return clamp_i64((static_cast<int64_t>(a) * 65536) / b);
}
// 2^22 / d for d in 1..1023 (0 for d = 0), the quotients every short
// slope divides by; a look-up is several times cheaper than the division.
inline constexpr std::array<int32_t, 1024> kInverse22 = [] {
  std::array<int32_t, 1024> t{};
  for (int32_t d = 1; d < 1024; ++d)
    t[static_cast<size_t>(d)] = 4194304 / d;
  return t;
}();
inline int32_t inverse22(int32_t d) {
  return kInverse22[static_cast<size_t>(d)];
}
inline int32_t quick_div(int32_t a, int32_t b) {
  const int64_t ab = std::abs(static_cast<int64_t>(b));
  if (ab >= 8 && ab <= 1023 && std::abs(static_cast<int64_t>(a)) < 4096) {
    const int32_t q = inverse22(static_cast<int32_t>(ab));
    return ((b < 0 ? -q : q) * a) >> 6;
  }
  return exact_div(a, b);
}
}  // namespace fixed

}  // namespace tarn::icon::analytic_coverage
