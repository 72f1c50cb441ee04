#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "tarn-text/icon/path.h"

// Edges of the analytic coverage rasteriser: lines and curves in 16.16
// fixed point, monotonic in y and running downwards, curves followed by
// integer forward differences one straight segment at a time.
namespace tarn::icon::analytic_coverage {

inline constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
inline constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();

struct CoverageEdge {
  int64_t next = -1;
  int64_t prev = -1;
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
  uint8_t kind = 0;  // 0 line, 1 quadratic, 2 cubic

  bool set_segment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t slope);
  bool step_quad();
  bool step_cubic();
  bool step_curve();
};

// The edge list of a path: head and tail sentinels, then the path's edges in
// path order. Every contour is closed for filling.
std::vector<CoverageEdge> collect_edges(const Path& path);

namespace edge {
void push_line(std::vector<CoverageEdge>& list, float x0, float y0, float x1, float y1);
void push_quad(std::vector<CoverageEdge>& list, Point p0, Point p1, Point p2);
void push_cubic(std::vector<CoverageEdge>& list, Point p0, Point p1, Point p2, Point p3);
}  // namespace edge

// Fixed-point helpers shared with the walk.
namespace fixed {
int32_t sat_i32(float v);
int32_t sat_i32(double v);
int32_t quick_div(int32_t a, int32_t b);
int32_t exact_div(int32_t a, int32_t b);
}  // namespace fixed

}  // namespace tarn::icon::analytic_coverage
