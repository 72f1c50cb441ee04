#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tarn-core/shape.h"
#include "tarn-text/icon/records.h"
#include "tarn-text/icon/svg_path.h"

namespace tarn::icon {

enum class Verb : uint8_t { Move = 0, Line = 1, Quad = 2, Cubic = 3, Conic = 4, Close = 5 };

struct Bounds {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// A finished 2-D path: verbs consume points in order (move and line one,
// quadratic two, cubic three, conic two with one weight).
struct Path {
  std::vector<Verb> verbs;
  std::vector<Point> points;
  std::vector<float> weights;
  Bounds bounds;
};

// Builds a Path. With keep_conics false, conics become quadratics within
// `tolerance`.
// Writes numer / denom to ratio and returns 1 when it lies strictly inside
// (0, 1); returns 0 otherwise. The curve splitters use it for their roots.
int valid_unit_divide(float numer, float denom, float* ratio);

class PathBuilder {
 public:
  PathBuilder(float tolerance, bool keep_conics)
      : tolerance_(tolerance), keep_conics_(keep_conics) {}

  void move_to(Point p);
  void line_to(Point p);
  void quad_to(Point c, Point p);
  void cubic_to(Point c1, Point c2, Point p);
  void conic_to(Point c, Point p, float w);
  void close();
  // Replays parsed segments (a conic's weight comes first in its values).
  void add_segments(std::span<const PathSegment> segments);
  // No path when nothing was drawn or the bounds are not finite.
  std::optional<Path> finish();

 private:
  void start_drawing();
  Path path_;
  float tolerance_;
  bool keep_conics_;
  bool closed_ = false;
  bool has_move_ = false;
  Point last_move_{};
};

// Control and end points of the quadratics replacing a conic, the error of
// each at most `tolerance`; 1, 2, 4, 8 or 16 quadratics. Non-finite input
// gives the conic's control polygon as one quadratic.
std::vector<Point> conic_to_quads(Point p0, Point p1, Point p2, float w, float tolerance);
inline std::vector<Point> conic_to_quad_points(Point p0, Point p1, Point p2, float w) {
  return conic_to_quads(p0, p1, p2, w, 0.25f);
}

// Real roots of A t² + B t + C in the open interval (0, 1), ascending.
int unit_quad_roots(float A, float B, float C, float roots[2]);

// The path's segments in order, as the path builder's segment iterator
// gives them.
std::vector<PathSegment> collect_path_segments(const Path& path);
// Every point mapped through the transform.
std::vector<Point> transform_points(std::span<const Point> points, const Matrix& m);
Path transform_path(const Path& path, const Matrix& m);

// The points of one element in order: one for a move or line, two for a
// quadratic or conic, three for a cubic, none for a close.
std::vector<Point> element_points(const PathSegment& element);

// Whether the path, flattened to its points, is one polygon that turns one
// way, and the way it turns (-1 or +1; 0 when every edge is collinear).
std::pair<bool, int32_t> is_convex_polygon(std::span<const PathSegment> elements);
// One move, the first close last, and a convex polygon.
bool single_convex_contour(std::span<const PathSegment> elements);

// The unit normal of each edge of the implicitly closed polygon (edge i
// from point i to point i + 1, the last back to the first): (-dy, dx) for
// winding 1, else (dy, -dx); (0, 0) for an edge of no length.
std::vector<Point> edge_normals(std::span<const Point> polygon, int32_t winding);

// The first index at or after the cursor whose entry equals the next one
// round the four-entry cycle; the cursor moves past it (to the end when
// there is none).
std::optional<size_t> adjacent_equal_in_cycle(size_t& cursor, std::span<const uint8_t, 4> entries);

// The stroke outline of `path` (FreeType's stroker), for non-zero filling.
std::optional<Path> stroke_path(const Path& path, const StrokeStyle& style, float res_scale);

}  // namespace tarn::icon
