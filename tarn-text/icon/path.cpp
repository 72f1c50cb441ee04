/*
 * Builds paths from segments and answers geometric questions about them. PathBuilder appends
 * verbs, points and weights side by side, with drawing calls passing through start_drawing so that
 * each contour begins with a move; finish then checks the points and hands the path over with its
 * bounds. Conics are either kept with their weights or cut into quadratics by repeated halving.
 * The free functions keep no state: they solve quadratics, replay or transform a finished path,
 * and test convexity on the raw points, control points included.
 */
#include "tarn-text/icon/path.h"

#include <cmath>

namespace tarn::icon {
namespace {

struct Conic {
  Point p0, p1, p2;
  float w;
};

// Halves a conic at its middle parameter (rational de Casteljau).
void chop_conic(const Conic& c, Conic& left, Conic& right) {
  const float scale = 1.0f / (1.0f + c.w);
  // Both halves are rescaled to end weights of 1, which leaves them the same middle weight: w =
  // 0.5 gives √0.75 ≈ 0.866.
  const float new_w = std::sqrt(0.5f + c.w * 0.5f);
  const Point p1w{c.p1.x * c.w, c.p1.y * c.w};
  const Point m{(c.p0.x + (p1w.x + p1w.x) + c.p2.x) * scale * 0.5f,
                (c.p0.y + (p1w.y + p1w.y) + c.p2.y) * scale * 0.5f};
  left = {c.p0, {(c.p0.x + p1w.x) * scale, (c.p0.y + p1w.y) * scale}, m, new_w};
  right = {m, {(p1w.x + c.p2.x) * scale, (p1w.y + c.p2.y) * scale}, c.p2, new_w};
}

// Each level doubles the pieces, left before right, so the output runs along the curve. Only
// control and end points are written, as each piece starts where the last one ended; the weight is
// dropped at the bottom.
void chop_into_quads(const Conic& c, int level, std::vector<Point>& out) {
  if (level == 0) {
    out.push_back(c.p1);
    out.push_back(c.p2);
    return;
  }
  Conic l, r;
  chop_conic(c, l, r);
  chop_into_quads(l, level - 1, out);
  chop_into_quads(r, level - 1, out);
}

bool finite(Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

// After the flip numer is not negative, so numer >= denom rejects negative quotients as well as
// those of 1 or more: −1/−4 gives 0.25, while 1/−4 and 3/2 return 0. ratio is left untouched when
// the result is 0.
int valid_unit_divide(float numer, float denom, float* ratio) {
  if (numer < 0) {
    numer = -numer;
    denom = -denom;
  }
  if (denom == 0 || numer == 0 || numer >= denom) return 0;
  const float r = numer / denom;
  if (std::isnan(r) || r == 0) return 0;
  *ratio = r;
  return 1;
}

std::vector<Point> conic_to_quads(Point p0, Point p1, Point p2, float w, float tolerance) {
  std::vector<Point> out;
  if (!finite(p0) || !finite(p1) || !finite(p2) || !std::isfinite(w)) {
    out.push_back(p1);
    out.push_back(p2);
    return out;
  }
  // Estimates how far one quadratic strays from the conic; each halving is taken to divide that by
  // four. A quarter circle of radius 10 (w ≈ 0.707) starts at about 0.38, so a tolerance of 0.25
  // needs one halving and gives two quadratics.
  const float k = (w - 1.0f) / (4.0f * (w + 2.0f));
  const float ex = k * (p0.x - 2.0f * p1.x + p2.x);
  const float ey = k * (p0.y - 2.0f * p1.y + p2.y);
  float error = std::sqrt(ex * ex + ey * ey);
  int level = 0;
  // Written as a negation so that a NaN error also runs on to the limit of four halvings.
  while (level < 4 && !(error <= tolerance)) {
    error *= 0.25f;
    ++level;
  }
  chop_into_quads({p0, p1, p2, w}, level, out);
  for (const Point& p : out) {
    if (!finite(p)) {
      out.assign({p1, p2});
      break;
    }
  }
  return out;
}

int unit_quad_roots(float A, float B, float C, float roots[2]) {
  if (A == 0) return valid_unit_divide(-C, B, roots);
  double dr = static_cast<double>(B) * B - 4 * static_cast<double>(A) * C;
  if (dr < 0) return 0;
  const float R = static_cast<float>(std::sqrt(dr));
  if (!std::isfinite(R)) return 0;
  // Q adds numbers of the same sign, so no digits cancel; the roots are then Q/A and C/Q. For 8t²
  // − 6t + 1, R = 2 and Q = 4, giving 0.5 and 0.25, which are swapped into order.
  const float Q = B < 0 ? -(B - R) / 2 : -(B + R) / 2;
  int n = valid_unit_divide(Q, A, roots);
  n += valid_unit_divide(C, Q, roots + n);
  if (n == 2) {
    if (roots[0] > roots[1]) {
      std::swap(roots[0], roots[1]);
    } else if (roots[0] == roots[1]) {
      n = 1;
    }
  }
  return n;
}

// Drawing after a close, or before any move, opens a new contour at the last move's point. Every
// drawing verb therefore has a start point in the list.
void PathBuilder::start_drawing() {
  if (closed_ || !has_move_) {
    move_to(last_move_);
  }
}

void PathBuilder::move_to(Point p) {
  path_.verbs.push_back(Verb::Move);
  path_.points.push_back(p);
  last_move_ = p;
  has_move_ = true;
  closed_ = false;
}

void PathBuilder::line_to(Point p) {
  start_drawing();
  path_.verbs.push_back(Verb::Line);
  path_.points.push_back(p);
}

void PathBuilder::quad_to(Point c, Point p) {
  start_drawing();
  path_.verbs.push_back(Verb::Quad);
  path_.points.push_back(c);
  path_.points.push_back(p);
}

void PathBuilder::cubic_to(Point c1, Point c2, Point p) {
  start_drawing();
  path_.verbs.push_back(Verb::Cubic);
  path_.points.push_back(c1);
  path_.points.push_back(c2);
  path_.points.push_back(p);
}

void PathBuilder::conic_to(Point c, Point p, float w) {
  // A weight of zero, below zero or NaN reduces the conic to its chord; an infinite one pulls it
  // onto the two control legs.
  if (!(w > 0)) {
    line_to(p);
    return;
  }
  if (!std::isfinite(w)) {
    line_to(c);
    line_to(p);
    return;
  }
  if (w == 1.0f) {
    quad_to(c, p);
    return;
  }
  start_drawing();
  if (keep_conics_) {
    path_.verbs.push_back(Verb::Conic);
    path_.points.push_back(c);
    path_.points.push_back(p);
    path_.weights.push_back(w);
    return;
  }
  // start_drawing must have run: after a close, the last point in the list is the old contour's
  // end until the new move is added.
  const Point p0 = path_.points.back();
  const std::vector<Point> quads = conic_to_quads(p0, c, p, w, tolerance_);
  for (size_t i = 0; i + 1 < quads.size(); i += 2) {
    path_.verbs.push_back(Verb::Quad);
    path_.points.push_back(quads[i]);
    path_.points.push_back(quads[i + 1]);
  }
}

void PathBuilder::close() {
  if (path_.verbs.empty() || path_.verbs.back() == Verb::Close ||
      path_.verbs.back() == Verb::Move) {
    return;
  }
  path_.verbs.push_back(Verb::Close);
  closed_ = true;
}

void PathBuilder::add_segments(std::span<const PathSegment> segments) {
  for (const PathSegment& s : segments) {
    switch (s.tag) {
      case PathSegment::Tag::MoveTo:
        move_to({s.v[0], s.v[1]});
        break;
      case PathSegment::Tag::LineTo:
        line_to({s.v[0], s.v[1]});
        break;
      case PathSegment::Tag::QuadTo:
        quad_to({s.v[0], s.v[1]}, {s.v[2], s.v[3]});
        break;
      case PathSegment::Tag::CubicTo:
        cubic_to({s.v[0], s.v[1]}, {s.v[2], s.v[3]}, {s.v[4], s.v[5]});
        break;
      case PathSegment::Tag::ConicTo:
        conic_to({s.v[1], s.v[2]}, {s.v[3], s.v[4]}, s.v[0]);
        break;
      case PathSegment::Tag::Close:
        close();
        break;
    }
  }
}

std::optional<Path> PathBuilder::finish() {
  bool draws = false;
  for (Verb v : path_.verbs)
    draws |= v != Verb::Move && v != Verb::Close;
  if (!draws) return std::nullopt;
  // A drawing verb was found, so there is at least one point. The bounds take in control points
  // and can be larger than the curve itself.
  Bounds b{path_.points[0].x, path_.points[0].y, path_.points[0].x, path_.points[0].y};
  for (const Point& p : path_.points) {
    if (!finite(p)) return std::nullopt;
    b.left = std::min(b.left, p.x);
    b.top = std::min(b.top, p.y);
    b.right = std::max(b.right, p.x);
    b.bottom = std::max(b.bottom, p.y);
  }
  path_.bounds = b;
  // The path is moved out of the builder, which must not be drawn to or finished again.
  return std::move(path_);
}

std::vector<PathSegment> collect_path_segments(const Path& path) {
  std::vector<PathSegment> out;
  size_t pi = 0, wi = 0;
  for (Verb v : path.verbs) {
    const Point* p = path.points.data() + pi;
    switch (v) {
      case Verb::Move:
        out.push_back(PathSegment::move_to(p[0].x, p[0].y));
        pi += 1;
        break;
      case Verb::Line:
        out.push_back(PathSegment::line_to(p[0].x, p[0].y));
        pi += 1;
        break;
      case Verb::Quad:
        out.push_back(PathSegment::quad_to(p[0].x, p[0].y, p[1].x, p[1].y));
        pi += 2;
        break;
      case Verb::Cubic:
        out.push_back(PathSegment::cubic_to(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y));
        pi += 3;
        break;
      case Verb::Conic:
        out.push_back(PathSegment::conic_to(path.weights[wi++], p[0].x, p[0].y, p[1].x, p[1].y));
        pi += 2;
        break;
      case Verb::Close:
        out.push_back(PathSegment::close());
        break;
    }
  }
  return out;
}

std::vector<Point> transform_points(std::span<const Point> points, const Matrix& m) {
  std::vector<Point> out;
  out.reserve(points.size());
  for (const Point& p : points)
    out.push_back({m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f});
  return out;
}

Path transform_path(const Path& path, const Matrix& m) {
  // Weights carry over because an affine map does not change them. An empty path keeps its old
  // bounds.
  Path out{path.verbs, transform_points(path.points, m), path.weights, path.bounds};
  if (!out.points.empty()) {
    Bounds b{out.points[0].x, out.points[0].y, out.points[0].x, out.points[0].y};
    for (const Point& p : out.points) {
      b.left = std::fmin(b.left, p.x);
      b.top = std::fmin(b.top, p.y);
      b.right = std::fmax(b.right, p.x);
      b.bottom = std::fmax(b.bottom, p.y);
    }
    out.bounds = b;
  }
  return out;
}

std::vector<Point> element_points(const PathSegment& element) {
  using Tag = PathSegment::Tag;
  const auto& v = element.v;
  switch (element.tag) {
    case Tag::MoveTo:
    case Tag::LineTo:
      return {{v[0], v[1]}};
    case Tag::QuadTo:
      return {{v[0], v[1]}, {v[2], v[3]}};
    case Tag::CubicTo:
      return {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}};
    case Tag::ConicTo:
      return {{v[1], v[2]}, {v[3], v[4]}};
    case Tag::Close:
      break;
  }
  return {};
}

std::pair<bool, int32_t> is_convex_polygon(std::span<const PathSegment> elements) {
  using Tag = PathSegment::Tag;
  std::vector<Point> pts;
  bool drawn = false;
  for (const PathSegment& s : elements) {
    if (s.tag == Tag::MoveTo) {
      if (drawn) return {false, 0};
      pts.clear();
    } else if (s.tag == Tag::ConicTo && !std::isfinite(s.v[0])) {
      return {false, 0};
    }
    const std::vector<Point> points = element_points(s);
    pts.insert(pts.end(), points.begin(), points.end());
    drawn = drawn || (s.tag != Tag::MoveTo && s.tag != Tag::Close);
  }
  if (pts.empty()) return {true, 0};
  for (const Point& p : pts) {
    if (!finite(p)) return {false, 0};
  }
  pts.push_back(pts.front());
  std::vector<Point> vecs;
  for (size_t i = 1; i < pts.size(); ++i) {
    const Point v{pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y};
    if (v.x == 0 && v.y == 0) continue;
    if (!finite(v)) return {false, 0};
    vecs.push_back(v);
  }
  // The starting 2 matches neither sign, so the first edge counts once and two real changes are
  // allowed per axis. A five-pointed star drawn in one stroke turns one way throughout but changes
  // more often: x signs + − + + − count 4.
  int dxes = 0, dyes = 0, last_sx = 2, last_sy = 2;
  for (const Point& v : vecs) {
    const int sx = v.x < 0 ? 1 : 0, sy = v.y < 0 ? 1 : 0;
    dxes += sx != last_sx;
    dyes += sy != last_sy;
    last_sx = sx;
    last_sy = sy;
    if (dxes > 3 || dyes > 3) return {false, 0};
  }
  int32_t direction = 0;
  int reversals = 0;
  for (size_t i = 0; i < vecs.size(); ++i) {
    const Point a = vecs[i], b = vecs[(i + 1) % vecs.size()];
    const float cross = a.x * b.y - a.y * b.x;
    if (!std::isfinite(cross)) return {false, 0};
    if (cross == 0) {
      // Collinear edges either run on or double back. A flat out-and-back line, (0,0) to (10,0)
      // and back, reverses twice round the cycle and still passes with direction 0.
      if (a.x * b.x + a.y * b.y < 0 && ++reversals > 2) return {false, 0};
      continue;
    }
    const int32_t dir = cross > 0 ? 1 : -1;
    if (direction == 0) {
      direction = dir;
    } else if (dir != direction) {
      return {false, 0};
    }
  }
  return {true, direction};
}

bool single_convex_contour(std::span<const PathSegment> segments) {
  if (segments.empty()) return false;
  int moves = 0;
  size_t first_close = segments.size();
  for (size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].tag == PathSegment::Tag::MoveTo) ++moves;
    if (segments[i].tag == PathSegment::Tag::Close && first_close == segments.size()) {
      first_close = i;
    }
  }
  return moves == 1 && first_close == segments.size() - 1 && is_convex_polygon(segments).first;
}

std::vector<Point> edge_normals(std::span<const Point> polygon, int32_t winding) {
  std::vector<Point> normals;
  normals.reserve(polygon.size());
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    const float dx = b.x - a.x, dy = b.y - a.y;
    const Point n = winding == 1 ? Point{-dy, dx} : Point{dy, -dx};
    const double length =
        std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y);
    // An edge of no length divides 0 by 0 here, and the next line replaces the NaN. From (0,0) to
    // (3,4) with winding 1 the normal is (−0.8, 0.6).
    const Point unit{static_cast<float>(n.x / length), static_cast<float>(n.y / length)};
    normals.push_back(length == 0 || !finite(unit) ? Point{0, 0} : unit);
  }
  return normals;
}

std::optional<size_t> adjacent_equal_in_cycle(size_t& cursor, std::span<const uint8_t, 4> entries) {
  while (cursor < entries.size()) {
    const size_t i = cursor++;
    // The last entry is compared with the first. For 5, 7, 7, 5 repeated calls give 1, then 3,
    // then nothing.
    if (entries[i] == entries[(i + 1) % entries.size()]) return i;
  }
  return std::nullopt;
}

}  // namespace tarn::icon
