/*
 * Draws a path as hairlines: build_hairline_mesh turns the width into an alpha, collect_pieces
 * transforms the segments and sorts them into lines, quadratics and conics, and hairline_mesh
 * wraps each piece in triangles for cover_hairline_mesh. Vertices of straight pieces carry a
 * coverage, while those of curves carry coordinates of an implicit function that is zero on the
 * curve. Curves are cut and tested for flatness before meshing, because a single five-point hull
 * has to enclose each remaining piece. Lengths compared with constants after the transform are in
 * mask pixels.
 */
#include "tarn-text/icon/convex/hair.h"

#include <array>
#include <cmath>
#include <optional>

#include "tarn-core/geometry_ops.h"
#include "tarn-text/icon/convex/curve.h"
#include "tarn-text/icon/convex/raster.h"
#include "tarn-text/icon/convex/vec.h"

namespace tarn::icon::convex::hair {
namespace {

Point apply_to_point(const Matrix& m, Point p) {
  return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

// A zero vector divides 0 by 0 and gives NaN, so the finiteness test rejects it without a separate
// length check. Squaring in double keeps large float components from overflowing.
std::optional<Point> unit(Point v) {
  const double l = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y);
  const Point u{static_cast<float>(v.x / l), static_cast<float>(v.y / l)};
  if (!std::isfinite(u.x) || !std::isfinite(u.y) || (u.x == 0 && u.y == 0)) return std::nullopt;
  return u;
}

struct Conic {
  Point p0, p1, p2;
  float w;
};

struct Pieces {
  std::vector<std::array<Point, 2>> lines;
  std::vector<std::array<Point, 3>> quads;
  std::vector<Conic> conics;
};

// Parameter of a quadratic's point of greatest curvature, when inside (0, 1).
std::optional<float> max_curvature_t(Point p0, Point p1, Point p2) {
  // Half the derivative is a + b·t, and the result is the t where that is shortest, −a·b / |b|².
  // For (0, 0), (1, 1), (2, 0), a is (1, 1) and b is (0, −2), giving 2 / 4 = 0.5. A zero b fails
  // the range test before any division.
  const Point a = sub(p1, p0), b = add(sub(p0, mul(p1, 2)), p2);
  const float num = -dot(a, b), den = len2(b);
  if (num > 0 && num < den) return num / den;
  return std::nullopt;
}

// Measures to the infinite line through a and b, not to the segment. Coincident a and b give 0 /
// 0, which is_flat detects and replaces with a distance between points.
float line_distance2(Point p, Point a, Point b) {
  const Point ab = sub(b, a);
  const float c = cross(ab, sub(p, a));
  return c * c / len2(ab);
}

// The limit is a quarter pixel, squared like the distances it is compared with. Both the control
// point's distance from the chord and the end point's distance from the first leg must reach it
// for the piece to count as curved.
bool is_flat(Point p0, Point p1, Point p2) {
  constexpr float kT = 0.0625f;
  if (len2(sub(p1, p0)) < kT || len2(sub(p2, p1)) < kT) return true;
  float d1 = line_distance2(p1, p0, p2);
  if (!std::isfinite(d1)) d1 = len2(sub(p1, p0));
  if (d1 < kT) return true;
  float d2 = line_distance2(p2, p0, p1);
  if (!std::isfinite(d2)) d2 = len2(sub(p2, p1));
  return d2 < kT;
}

void add_quad(Pieces& out, Point p0, Point p1, Point p2) {
  if (is_flat(p0, p1, p2)) {
    out.lines.push_back({p0, p1});
    out.lines.push_back({p1, p2});
  } else {
    out.quads.push_back({p0, p1, p2});
  }
}

// The parameter comes from the three points as if they formed a plain quadratic, so w affects the
// subdivision but not where the cut falls.
std::vector<Conic> split_conic_at_max_curvature(const Conic& c) {
  const auto t = max_curvature_t(c.p0, c.p1, c.p2);
  if (!t) return {c};
  struct H {
    float x, y, z;
  };
  auto hl = [](H a, H b, float t) {
    return H{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  };
  // Subdivision runs on weighted points (w·x, w·y, w), since a conic can't be halved by
  // interpolating its plain coordinates.
  const H a{c.p0.x, c.p0.y, 1}, b{c.w * c.p1.x, c.w * c.p1.y, c.w}, d{c.p2.x, c.p2.y, 1};
  const H q0 = hl(a, b, *t), q1 = hl(b, d, *t), r = hl(q0, q1, *t);
  // Dividing the middle weight by the root of the shared point's weight brings both end weights
  // back to 1, as Conic assumes. With w = 0.5 and t = 0.5, q0.z and r.z are both 0.75, so each
  // half gets 0.75 / 0.866 = 0.866.
  const float sr = std::sqrt(r.z);
  const Conic left{c.p0, {q0.x / q0.z, q0.y / q0.z}, {r.x / r.z, r.y / r.z}, q0.z / sr};
  const Conic right{{r.x / r.z, r.y / r.z}, {q1.x / q1.z, q1.y / q1.z}, c.p2, q1.z / sr};
  // A non-finite value in either half, such as from a negative r.z, keeps the conic whole.
  for (const Conic& k : {left, right}) {
    for (float v : {k.p0.x, k.p0.y, k.p1.x, k.p1.y, k.p2.x, k.p2.y, k.w}) {
      if (!std::isfinite(v)) return {c};
    }
  }
  return {left, right};
}

// Recursively halves the cubic until one quadratic fits each part, appending them in path order.
// The two flags tell whether this part still holds the original start or end, whose tangent
// direction should survive.
void cubic_to_hairline_quads(const std::array<Point, 4>& P, std::vector<std::array<Point, 3>>& out,
                             int depth, bool keeps_start, bool keeps_end) {
  constexpr float kShort = 1.0f / 4096.0f;
  Point t0 = sub(P[1], P[0]), t3 = sub(P[2], P[3]);
  if (len2(t0) < kShort) {
    t0 = sub(P[2], P[0]);
    // With both control points on their end points the cubic is a straight line. The repeated
    // first point makes is_flat send it to the lines, where the zero-length leg is skipped.
    if (len2(sub(P[2], P[3])) < kShort) {
      out.push_back({P[0], P[0], P[3]});
      return;
    }
  }
  if (len2(t3) < kShort) t3 = sub(P[1], P[3]);
  // Each end proposes a quadratic control point 1.5 times as far along its tangent as the cubic's.
  // The two proposals coincide when the cubic is really a quadratic: for x values 0, 2, 4, 6 both
  // land on 3.
  const Point m = add(P[0], mul(t0, 1.5f)), o = add(P[3], mul(t3, 1.5f));
  // Proposals less than a pixel apart are close enough to merge. The depth limit bounds one input
  // to 2^11 = 2048 quadratics.
  if (depth <= 10 && len2(sub(m, o)) >= 1) {
    const Point ab = lerp(P[0], P[1], 0.5f), bc = lerp(P[1], P[2], 0.5f),
                cd = lerp(P[2], P[3], 0.5f);
    const Point abc = lerp(ab, bc, 0.5f), bcd = lerp(bc, cd, 0.5f), mid = lerp(abc, bcd, 0.5f);
    cubic_to_hairline_quads({P[0], ab, abc, mid}, out, depth + 1, keeps_start, false);
    cubic_to_hairline_quads({mid, bcd, cd, P[3]}, out, depth + 1, false, keeps_end);
    return;
  }
  Point k;
  if (keeps_start && !keeps_end) {
    k = m;
  } else if (keeps_end && !keeps_start) {
    k = o;
  } else {
    k = lerp(m, o, 0.5f);
  }
  out.push_back({P[0], k, P[3]});
}

// Tracks cur and start in path coordinates and transforms points only when emitting or preparing a
// piece, so no point goes through m twice.
Pieces collect_pieces(const std::vector<PathSegment>& segments, const Matrix& m) {
  using Tag = PathSegment::Tag;
  Pieces out;
  Point cur{}, start{};
  for (const PathSegment& s : segments) {
    const float* v = s.v.data();
    switch (s.tag) {
      case Tag::MoveTo:
        cur = start = {v[0], v[1]};
        break;
      case Tag::LineTo:
        out.lines.push_back({apply_to_point(m, cur), apply_to_point(m, {v[0], v[1]})});
        cur = {v[0], v[1]};
        break;
      case Tag::QuadTo: {
        const Point p1{v[0], v[1]}, p2{v[2], v[3]};
        if (auto t = max_curvature_t(cur, p1, p2)) {
          const Point a = lerp(cur, p1, *t), b = lerp(p1, p2, *t), mid = lerp(a, b, *t);
          add_quad(out, apply_to_point(m, cur), apply_to_point(m, a), apply_to_point(m, mid));
          add_quad(out, apply_to_point(m, mid), apply_to_point(m, b), apply_to_point(m, p2));
        } else {
          add_quad(out, apply_to_point(m, cur), apply_to_point(m, p1), apply_to_point(m, p2));
        }
        cur = p2;
        break;
      }
      case Tag::CubicTo: {
        // Transformed before splitting, unlike the quadratics, because the fitting tolerance in
        // cubic_to_hairline_quads is measured in pixels.
        const std::array<Point, 4> P{apply_to_point(m, cur), apply_to_point(m, {v[0], v[1]}),
                                     apply_to_point(m, {v[2], v[3]}),
                                     apply_to_point(m, {v[4], v[5]})};
        for (const auto& piece : split_cubic_at_inflections(P)) {
          std::vector<std::array<Point, 3>> quads;
          cubic_to_hairline_quads(piece, quads, 0, true, true);
          for (const auto& q : quads)
            add_quad(out, q[0], q[1], q[2]);
        }
        cur = {v[4], v[5]};
        break;
      }
      case Tag::ConicTo: {
        const Conic c{cur, {v[1], v[2]}, {v[3], v[4]}, v[0]};
        // Two rounds of cutting give at most four pieces.
        for (const Conic& half : split_conic_at_max_curvature(c)) {
          for (const Conic& piece : split_conic_at_max_curvature(half)) {
            const Point p0 = apply_to_point(m, piece.p0), p1 = apply_to_point(m, piece.p1),
                        p2 = apply_to_point(m, piece.p2);
            if (is_flat(p0, p1, p2)) {
              out.lines.push_back({p0, p1});
              out.lines.push_back({p1, p2});
            } else {
              out.conics.push_back({p0, p1, p2, piece.w});
            }
          }
        }
        cur = {v[3], v[4]};
        break;
      }
      case Tag::Close:
        if (!(cur == start))
          out.lines.push_back({apply_to_point(m, cur), apply_to_point(m, start)});
        cur = start;
        break;
    }
  }
  return out;
}

// Returns the start offset to both sides, the outer corner, then the end offset to both sides, in
// the order hull_triangles expects. The offsets are one pixel, the distance at which curve
// coverage reaches zero.
std::optional<std::array<Point, 5>> hairline_curve_hull(Point p0, Point p1, Point p2) {
  auto t0 = unit(sub(p1, p0)), t2 = unit(sub(p1, p2));
  if (!t0 && !t2) return std::nullopt;
  // An end without a usable tangent borrows the other's. The tangents are then parallel and the
  // corner takes the fallback branch.
  if (!t0) t0 = t2;
  if (!t2) t2 = t0;
  const Point c = sub(p2, p0);
  Point ns{-t0->y, t0->x};
  if (!(cross(c, *t0) > 0)) ns = mul(ns, -1);
  Point ne{-t2->y, t2->x};
  if (!(cross(c, *t2) < 0)) ne = mul(ne, -1);
  const Point a = add(p0, ns), b = add(p2, ne);
  const float det = cross(*t0, *t2);
  const float inv = 1.0f / det;
  Point x;
  if (std::isfinite(inv)) {
    // Intersects the line through a along t0 with the line through b along t2.
    const float s = cross(sub(b, a), *t2) * inv;
    x = add(a, mul(*t0, s));
  } else {
    x = add(mul(add(a, b), 0.5f), ns);
  }
  return std::array<Point, 5>{a, sub(p0, ns), x, b, sub(p2, ne)};
}

}  // namespace

HairlineMesh hairline_mesh(const std::vector<PathSegment>& segments, const Matrix& m, float alpha) {
  const Pieces pieces = collect_pieces(segments, m);
  HairlineMesh mesh;
  auto point = [&](Point p, HairlineAttr a) {
    mesh.points.push_back(p);
    mesh.attrs.push_back(a);
  };
  for (const auto& line : pieces.lines) {
    const Point d = sub(line[1], line[0]);
    const double l = std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y);
    const Point I{static_cast<float>(0.5 * d.x / l), static_cast<float>(0.5 * d.y / l)};
    // Skips zero-length lines, so a subpath that never moves leaves no dot.
    if (!std::isfinite(I.x) || !std::isfinite(I.y) || (I.x == 0 && I.y == 0)) continue;
    const float lf = static_cast<float>(l);
    const Point n{d.y / lf, -d.x / lf};
    // Under one pixel the half-pixel insets pass each other, so the inner vertices swap to keep
    // their order along the line, and strength shrinks with length. At length 0.4 they sit at −0.1
    // and 0.5 with 0.4 of alpha.
    const bool short_piece = len2(d) < 1;
    const float s = short_piece ? alpha * lf : alpha;
    const uint64_t i = mesh.points.size();
    const Point p0 = line[0], p1 = line[1];
    if (short_piece) {
      point(sub(p1, I), {0, s, 0, 0});
      point(add(p0, I), {0, s, 0, 0});
    } else {
      point(add(p0, I), {0, s, 0, 0});
      point(sub(p1, I), {0, s, 0, 0});
    }
    // The outer corners reach half a pixel past the ends and one pixel to each side with zero
    // coverage, so strength falls linearly from the centre line.
    point(add(sub(p0, I), n), {0, 0, 0, 0});
    point(add(add(p1, I), n), {0, 0, 0, 0});
    point(sub(sub(p0, I), n), {0, 0, 0, 0});
    point(sub(add(p1, I), n), {0, 0, 0, 0});
    mesh.indices.insert(mesh.indices.end(), {i, i + 1, i + 3, i, i + 3, i + 2, i, i + 4, i + 5, i,
                                             i + 5, i + 1, i, i + 2, i + 4, i + 1, i + 5, i + 3});
  }
  auto hull_triangles = [&](uint64_t i) {
    mesh.indices.insert(mesh.indices.end(),
                        {i, i + 1, i + 2, i + 2, i + 4, i + 3, i + 1, i + 4, i + 2});
  };
  for (const auto& q : pieces.quads) {
    const auto hull = hairline_curve_hull(q[0], q[1], q[2]);
    if (!hull) continue;
    const std::array<float, 6> map = curve_triangle_map(q[0], q[1], q[2]);
    const uint64_t i = mesh.points.size();
    // The map is affine, so it stays valid at hull points outside the control triangle, and
    // interpolating its values across a triangle is exact up to rounding.
    for (const Point& p : *hull) {
      point(p, {1, map[0] * p.x + map[1] * p.y + map[2], map[3] * p.x + map[4] * p.y + map[5], 0});
    }
    hull_triangles(i);
  }
  for (const Conic& c : pieces.conics) {
    const auto hull = hairline_curve_hull(c.p0, c.p1, c.p2);
    if (!hull) continue;
    const Point P0 = c.p0, P1 = c.p1, P2 = c.p2;
    const float w2 = 2 * c.w;
    // k, l and mm are line equations through P0P2, P0P1 and P1P2. The 2w factor on the last two
    // makes k² − l·m zero exactly on the conic.
    float k[3] = {P2.y - P0.y, -(P2.x - P0.x), P0.y * P2.x - P0.x * P2.y};
    float l[3] = {w2 * (P1.y - P0.y), w2 * (P0.x - P1.x), w2 * (P0.y * P1.x - P0.x * P1.y)};
    float mm[3] = {w2 * (P2.y - P1.y), w2 * (P1.x - P2.x), w2 * (P1.y * P2.x - P2.y * P1.x)};
    float biggest = 0;
    for (int j = 0; j < 3; ++j) {
      biggest = std::fmax(biggest,
                          std::fmax(std::fabs(k[j]), std::fmax(std::fabs(l[j]), std::fabs(mm[j]))));
    }
    // Scales the largest coefficient to 10 to keep the products in a moderate range. The curve is
    // unaffected, because the function and its gradient grow by the same factor.
    const float sigma = 10.0f / biggest;
    const uint64_t i = mesh.points.size();
    for (const Point& p : *hull) {
      point(p,
            {2, sigma * (k[0] * p.x + k[1] * p.y + k[2]), sigma * (l[0] * p.x + l[1] * p.y + l[2]),
             sigma * (mm[0] * p.x + mm[1] * p.y + mm[2])});
    }
    hull_triangles(i);
  }
  return mesh;
}

void build_hairline_mesh(const std::vector<PathSegment>& segments, const Matrix& m, float width,
                         float ox, float oy, uint32_t n, std::span<uint8_t> mask) {
  // Rounds the strength to a whole 1/255 step, so width 0.5 becomes 128 / 255. It is passed on
  // twice: straight pieces store it in their vertices, while curves receive it as the rasteriser's
  // scale.
  const float alpha = std::round(std::fmin(std::fmax(width, 0.0f), 1.0f) * 255.0f) / 255.0f;
  cover_hairline_mesh(hairline_mesh(segments, m, alpha), {ox, oy}, n, mask, alpha);
}

}  // namespace tarn::icon::convex::hair
