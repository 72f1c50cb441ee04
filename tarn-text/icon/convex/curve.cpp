/*
 * Turns a path into a triangle mesh for filling a convex outline, with a one-unit fringe around
 * it. build_curve_mesh transforms the segments and reduces them to a ring of lines and quadratic
 * curves; cubics are first split at their inflections, then approximated by quads. Later passes
 * compute the centroid and the normals, then emit triangles between the centroid, the edges and
 * the fringe. Convexity is not tested, so callers must supply a convex path and the direction that
 * matches it.
 */
#include "tarn-text/icon/convex/curve.h"
#include "tarn-core/geometry_ops.h"
#include "tarn-text/icon/convex/vec.h"

#include <cmath>

namespace tarn::icon::convex {
namespace {

constexpr float kFar = -3.4028233e32f;  // forces the curve formula
// Compared with squared lengths, so it stands for 1/64 of a unit.
constexpr float kShort = 1.0f / 4096.0f;

Point mid(Point a, Point b) {
  return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

Point normalise(Point v) {
  // Summed in double so that squares of large floats do not overflow. A zero or non-finite vector
  // gives (0, 0) instead of NaN.
  const double l = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y);
  const Point n{static_cast<float>(v.x / l), static_cast<float>(v.y / l)};
  if (!std::isfinite(n.x) || !std::isfinite(n.y) || l == 0) return {0, 0};
  return n;
}

Point apply(const Matrix& m, float x, float y) {
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

// One edge of the ring, running from the previous entry's vertex(), which is not stored here: a
// line to point, or a quad with control point and end. edge_normal belongs to the stretch up to
// point, leg_normal to the one after it, and bisector to the joint at the edge's start.
struct OutlinePoint {
  Point point, end;
  Point edge_normal{}, leg_normal{}, bisector{};
  bool is_curve = false;
  Point vertex() const { return is_curve ? end : point; }
  Point last_normal() const { return is_curve ? leg_normal : edge_normal; }
};

// Squared distance of c from the segment s–e.
float segment_distance2(Point s, Point c, Point e) {
  const Point se = sub(e, s), sc = sub(c, s);
  const float l2 = len2(se);
  const float t = l2 > 0 ? dot(sc, se) / l2 : 0;
  if (t <= 0 || !(l2 > 0)) return len2(sc);
  if (t >= 1) return len2(sub(c, e));
  const float perp = cross(se, sc);
  const float d = perp * perp / l2;
  return std::isfinite(d) ? d : len2(sc);
}

void push_outline_quad(Point s, Point c, Point e, std::vector<OutlinePoint>& list) {
  if (segment_distance2(s, c, e) < 1.0f / 256.0f) {
    if (!(s == e)) list.push_back({e, {}, {}, {}, {}, false});
    return;
  }
  list.push_back({c, e, {}, {}, {}, true});
}

std::array<Point, 4> chop_cubic(const std::array<Point, 4>& p, float t,
                                std::array<Point, 4>* right) {
  // Repeated interpolation splits the curve at t. p[0] is read after right is written, so right
  // must not point at p.
  const Point ab = lerp(p[0], p[1], t), bc = lerp(p[1], p[2], t), cd = lerp(p[2], p[3], t);
  const Point abc = lerp(ab, bc, t), bcd = lerp(bc, cd, t), abcd = lerp(abc, bcd, t);
  if (right) *right = {abcd, bcd, cd, p[3]};
  return {p[0], ab, abc, abcd};
}

// Appends quads as start, control, end triples in path order. The piece must have no inflection
// inside, and side gives the turning sense the controls must keep. Halving stops at depth 11, so
// there are at most 2048 pieces.
void cubic_to_convex_quads(const std::array<Point, 4>& P, int32_t side, int depth,
                           std::vector<Point>& out) {
  auto emit = [&](Point a, Point b, Point c) {
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
  };
  Point t0 = sub(P[1], P[0]), t3 = sub(P[2], P[3]);
  const bool s0 = len2(t0) < kShort, s3 = len2(t3) < kShort;
  auto near_line_case = [&](Point F, Point G) {
    const Point H = mid(F, G);
    const Point chord = sub(P[3], P[0]);
    if (dot(sub(F, P[0]), chord) < 0 || dot(sub(G, P[3]), chord) > 0) {
      emit(P[0], F, H);
      emit(H, G, P[3]);
    } else {
      emit(P[0], H, P[3]);
    }
  };
  if (s0 && s3) {
    emit(P[0], P[0], P[3]);
    return;
  }
  if (s0) {
    t0 = sub(P[2], P[0]);
    if (len2(t0) < kShort) return near_line_case(P[2], P[2]);
  }
  if (s3) {
    t3 = sub(P[1], P[3]);
    if (len2(t3) < kShort) return near_line_case(P[1], P[1]);
  }
  const Point chord = sub(P[0], P[3]);
  const float c2 = len2(chord);
  if (c2 > kShort) {
    const Point F = add(P[0], t0), G = add(P[3], t3);
    const float dF = cross(chord, sub(F, P[3])), dG = cross(chord, sub(G, P[3]));
    if (dF * dF / c2 < 1 && dG * dG / c2 < 1) return near_line_case(F, G);
  }
  // A quad written as a cubic has its handles 2/3 of the way to the control point, so 1.5 handles
  // lead back to it. For the quad (0, 0), (3, 3), (6, 0) the handles are (2, 2) and (-2, 2), and f
  // and g both come to (3, 3).
  const Point f = add(P[0], mul(t0, 1.5f)), g = add(P[3], mul(t3, 1.5f));
  if (depth > 10 || len2(sub(f, g)) < 1) {
    const Point D = mid(f, g);
    const float a = cross(t0, sub(D, P[0])), b = cross(t3, sub(D, P[3]));
    // The midpoint is used only if it lies on the proper side of both end tangents; otherwise the
    // join would bend the wrong way, and the crossing of the tangents is tried.
    if (side == 1 ? (a >= 0 && b <= 0) : (a <= 0 && b >= 0)) {
      emit(P[0], D, P[3]);
      return;
    }
    // Parallel tangents make den 0 and spread non-finite, so the test below fails and the curve is
    // halved unless the depth limit is reached.
    const float den = cross(t0, t3);
    const float s = cross(sub(P[3], P[0]), t3) / den;
    const Point X = add(P[0], mul(t0, s));
    const float spread = std::sqrt(len2(sub(f, X))) + std::sqrt(len2(sub(g, X)));
    if (depth > 10 || spread * spread <= 1) {
      emit(P[0], X, P[3]);
      return;
    }
  }
  std::array<Point, 4> right;
  const std::array<Point, 4> left = chop_cubic(P, 0.5f, &right);
  cubic_to_convex_quads(left, side, depth + 1, out);
  cubic_to_convex_quads(right, side, depth + 1, out);
}

// Whether the points seen so far span an area (more than 1/16 pixel off the
// line through the first two distinct ones).
struct Degeneracy {
  // 0 nothing seen, 1 first point in a, 2 direction known, 3 area found, which is final. Control
  // points are fed too, so a shape bounded by one line and one curve counts.
  int state = 0;
  Point a{}, dir{};
  void feed(Point p) {
    if (state == 0) {
      a = p;
      state = 1;
    } else if (state == 1) {
      if (len2(sub(p, a)) > 1.0f / 256.0f) {
        dir = normalise(sub(p, a));
        state = 2;
      }
    } else if (state == 2) {
      if (std::fabs(cross(dir, sub(p, a))) > 0.0625f) state = 3;
    }
  }
};

}  // namespace

std::vector<std::array<Point, 4>> split_cubic_at_inflections(const std::array<Point, 4>& c) {
  const Point A = sub(c[1], c[0]);
  const Point B = add(sub(c[2], mul(c[1], 2)), c[0]);
  const Point C = sub(add(c[3], mul(sub(c[1], c[2]), 3)), c[0]);
  const float a = cross(B, C), b = cross(A, C), cc = cross(A, B);
  float roots[2];
  int n = 0;
  auto keep = [&](float t) {
    if (std::isfinite(t) && t > 0 && t < 1) roots[n++] = t;
  };
  if (a != 0) {
    const double disc = static_cast<double>(b) * b - 4.0 * static_cast<double>(a) * cc;
    if (disc >= 0) {
      // The term added to b has the sign of b, so nothing cancels. For a 1, b -1 and cc 0.24 the
      // square root is 0.2 and q is 0.6, giving the roots 0.6 and 0.24 / 0.6 = 0.4.
      const float q = static_cast<float>(-(b + (b < 0 ? -1.0 : 1.0) * std::sqrt(disc)) / 2);
      const float r0 = q / a, r1 = cc / q;
      if (std::isfinite(r0) && std::isfinite(r1)) {
        keep(r0);
        keep(r1);
      }
    }
  } else {
    keep(-cc / b);
  }
  if (n == 2) {
    if (roots[0] > roots[1]) std::swap(roots[0], roots[1]);
    if (roots[0] == roots[1]) n = 1;
  }
  std::vector<std::array<Point, 4>> pieces;
  std::array<Point, 4> rest = c;
  float done = 0;
  for (int i = 0; i < n; ++i) {
    // A root refers to the whole curve, but rest starts at the previous cut: for 0.4 and 0.6 the
    // second cut is at 0.2 / 0.6 = 1/3 of rest. This needs the roots in ascending order.
    const float t = (roots[i] - done) / (1 - done);
    std::array<Point, 4> right;
    pieces.push_back(chop_cubic(rest, t, &right));
    rest = right;
    done = roots[i];
  }
  pieces.push_back(rest);
  return pieces;
}

// Affine map that sends p0, p1, p2 to (0, 0), (0.5, 0), (1, 1), where the curve becomes v = u²:
// its point at parameter t lands on (t, t²). The first three numbers give u, the last three v.
std::array<float, 6> curve_triangle_map(Point p0, Point p1, Point p2) {
  const Point e1 = sub(p1, p0), e2 = sub(p2, p0);
  const double det = static_cast<double>(e1.x) * e2.y - static_cast<double>(e1.y) * e2.x;
  if (std::isfinite(det) && std::fabs(static_cast<float>(det)) > 1.0f / 16777216.0f) {
    const double sx = e2.y / det, sy = -e2.x / det, sc = -(p0.x * sx + p0.y * sy);
    const double tx = -e1.y / det, ty = e1.x / det, tc = -(p0.x * tx + p0.y * ty);
    return {static_cast<float>(0.5 * sx + tx),
            static_cast<float>(0.5 * sy + ty),
            static_cast<float>(0.5 * sc + tc),
            static_cast<float>(tx),
            static_cast<float>(ty),
            static_cast<float>(tc)};
  }
  if (p0 == p1 && p1 == p2) return {0, 0, 100, 0, 0, 100};
  const Point ends[3][2] = {{p0, p1}, {p1, p2}, {p2, p0}};
  int best = 0;
  for (int i = 1; i < 3; ++i) {
    if (len2(sub(ends[i][1], ends[i][0])) > len2(sub(ends[best][1], ends[best][0]))) best = i;
  }
  const Point k = ends[best][0];
  const Point d = normalise(sub(ends[best][1], k));
  return {0, 0, 0, d.y, -d.x, -(d.y * k.x) + d.x * k.y};
}

std::optional<CurveMesh> build_curve_mesh(std::span<const PathSegment> segments, const Matrix& m,
                                          int32_t direction) {
  using Tag = PathSegment::Tag;
  // A mirroring matrix reverses the turning sense: with a -1, d 1 and b and c 0, the test 0 > -1
  // holds and direction is negated.
  const int32_t side = (m.b * m.c > m.a * m.d) ? -direction : direction;
  std::vector<OutlinePoint> pts;
  Degeneracy degenerate;
  std::optional<Point> current;
  Point start{};
  bool open = false;
  auto close_contour = [&] {
    if (current && open && !(*current == start)) {
      pts.push_back({apply(m, start.x, start.y), {}, {}, {}, {}, false});
    }
    if (current) current = start;
    open = false;
  };
  for (const PathSegment& s : segments) {
    const float* v = s.v.data();
    if (s.tag == Tag::MoveTo) {
      current = start = {v[0], v[1]};
      degenerate.feed(apply(m, v[0], v[1]));
      continue;
    }
    if (s.tag == Tag::Close) {
      close_contour();
      continue;
    }
    if (!current) {
      if (s.tag == Tag::LineTo) {
        const Point e = apply(m, v[0], v[1]);
        pts.push_back({e, {}, {}, {}, {}, false});
        degenerate.feed(e);
      }
      continue;
    }
    const Point cur = *current;
    const Point tc = apply(m, cur.x, cur.y);
    switch (s.tag) {
      case Tag::LineTo: {
        const Point e{v[0], v[1]};
        if (e == cur) continue;
        const Point te = apply(m, e.x, e.y);
        pts.push_back({te, {}, {}, {}, {}, false});
        degenerate.feed(te);
        current = e;
        break;
      }
      case Tag::QuadTo: {
        const Point c{v[0], v[1]}, e{v[2], v[3]};
        if (c == cur && e == cur) continue;
        const Point tcc = apply(m, c.x, c.y), te = apply(m, e.x, e.y);
        push_outline_quad(tc, tcc, te, pts);
        degenerate.feed(tcc);
        degenerate.feed(te);
        current = e;
        break;
      }
      case Tag::ConicTo: {
        const Point c{v[1], v[2]}, e{v[3], v[4]};
        if (c == cur && e == cur) continue;
        const Point tcc = apply(m, c.x, c.y), te = apply(m, e.x, e.y);
        const std::vector<Point> q = conic_to_quad_points(tc, tcc, te, v[0]);
        Point from = tc;
        for (size_t i = 0; i + 1 < q.size(); i += 2) {
          push_outline_quad(from, q[i], q[i + 1], pts);
          from = q[i + 1];
        }
        degenerate.feed(tcc);
        degenerate.feed(te);
        current = e;
        break;
      }
      case Tag::CubicTo: {
        const Point c1{v[0], v[1]}, c2{v[2], v[3]}, e{v[4], v[5]};
        if (c1 == cur && c2 == cur && e == cur) continue;
        const std::array<Point, 4> P{tc, apply(m, c1.x, c1.y), apply(m, c2.x, c2.y),
                                     apply(m, e.x, e.y)};
        degenerate.feed(P[1]);
        degenerate.feed(P[2]);
        degenerate.feed(P[3]);
        current = e;
        bool finite = true;
        for (const Point& p : P)
          finite &= std::isfinite(p.x) && std::isfinite(p.y);
        // Non-finite points would fail the flatness tests and be halved down to the depth limit.
        // current has already moved on, so later segments start from the right place.
        if (!finite) break;
        for (const auto& piece : split_cubic_at_inflections(P)) {
          std::vector<Point> quads;
          cubic_to_convex_quads(piece, side, 0, quads);
          for (size_t i = 0; i + 2 < quads.size(); i += 3) {
            push_outline_quad(quads[i], quads[i + 1], quads[i + 2], pts);
          }
        }
        break;
      }
      default:
        break;
    }
    open = true;
  }
  close_contour();
  if (degenerate.state != 3 || pts.empty()) return std::nullopt;

  const size_t k = pts.size();
  // Centroid of the polygon of vertices.
  Point centroid{};
  {
    const Point v0 = pts[0].vertex();
    double sum = 0;
    Point acc{};
    // Fan of triangles from v0, weighted by c, twice the signed area. For the unit square starting
    // at (0, 0), acc is (3, 3) and sum is 2, giving (3, 3) / 6 = (0.5, 0.5).
    for (size_t i = 1; i + 1 < k; ++i) {
      const Point a = pts[i].vertex(), b = pts[i + 1].vertex();
      const float c = cross(sub(a, v0), sub(b, v0));
      sum += c;
      acc = add(acc, mul(sub(add(a, b), mul(v0, 2)), c));
    }
    // Two vertices span no polygon, as with a lens made of two curves, so sum is 0 and the plain
    // average is used.
    if (std::fabs(sum) <= 1.0 / 4096.0) {
      for (const OutlinePoint& p : pts)
        centroid = add(centroid, p.vertex());
      centroid = mul(centroid, 1.0f / static_cast<float>(k));
    } else {
      centroid = add(v0, mul(acc, static_cast<float>(1.0 / (3.0 * sum))));
    }
    if (!std::isfinite(centroid.x) || !std::isfinite(centroid.y)) return std::nullopt;
  }

  auto outward = [&](Point d) { return side == -1 ? Point{-d.y, d.x} : Point{d.y, -d.x}; };
  for (size_t i = 0; i < k; ++i) {
    OutlinePoint& p = pts[i];
    const Point prev_vertex = pts[(i + k - 1) % k].vertex();
    p.edge_normal = outward(normalise(sub(p.point, prev_vertex)));
    if (p.is_curve) p.leg_normal = outward(normalise(sub(p.end, p.point)));
  }
  // A separate loop, because entry 0 needs the finished normal of the last entry.
  for (size_t i = 0; i < k; ++i) {
    pts[i].bisector = normalise(add(pts[i].edge_normal, pts[(i + k - 1) % k].last_normal()));
  }

  CurveMesh mesh;
  auto vertex = [&](Point p, float u, float v, float d0, float d1) {
    mesh.vertices.push_back({u, v, d0, d1, p.x, p.y});
    return static_cast<uint64_t>(mesh.vertices.size() - 1);
  };
  auto tri = [&](uint64_t a, uint64_t b, uint64_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  };
  for (size_t i = 0; i < k; ++i) {
    const OutlinePoint& p = pts[i];
    const OutlinePoint& N = pts[(i + 1) % k];
    const Point V = p.vertex(), n_in = p.last_normal();
    // Corner wedge: the fringe between the normals of the two edges meeting at V, split at the
    // bisector. v falls from 0 on the outline to -1 one unit outside.
    const uint64_t fv = vertex(V, 0, 0, -1, -1);
    const uint64_t fin = vertex(add(V, n_in), 0, -1, -1, -1);
    const uint64_t fbis = vertex(add(V, N.bisector), 0, -1, -1, -1);
    const uint64_t fout = vertex(add(V, N.edge_normal), 0, -1, -1, -1);
    tri(fv, fbis, fin);
    tri(fv, fout, fbis);
    if (!N.is_curve) {
      const Point W = N.point, n = N.edge_normal;
      const Point wv = sub(W, V);
      // v is the signed distance from the edge: dist at the centroid, 0 on the edge, -1 on the
      // fringe. Vertices are not shared between edges, as the same position carries other values
      // for the next edge.
      const float dist = std::fabs(cross(wv, sub(centroid, V))) / std::sqrt(len2(wv));
      const uint64_t c = vertex(centroid, 0, dist, -1, -1);
      const uint64_t a = vertex(V, 0, 0, -1, -1), b = vertex(W, 0, 0, -1, -1);
      const uint64_t an = vertex(add(V, n), 0, -1, -1, -1), bn = vertex(add(W, n), 0, -1, -1, -1);
      tri(an, a, b);
      tri(bn, an, b);
      if (k >= 3) tri(c, b, a);
    } else {
      const Point K = N.point, E = N.end, na = N.edge_normal, nb = N.leg_normal;
      const std::array<float, 6> map = curve_triangle_map(V, K, E);
      auto u = [&](Point q) { return map[0] * q.x + map[1] * q.y + map[2]; };
      auto vv = [&](Point q) { return map[3] * q.x + map[4] * q.y + map[5]; };
      // ca - dot(na, q) is how far q lies inside the first leg, V to K; cb and nb do the same for
      // the second, K to E. So d0 is 0 at V and d1 is 0 at E.
      const float ca = dot(na, V), cb = dot(nb, E);
      const uint64_t c = vertex(centroid, u(centroid), vv(centroid), ca - dot(na, centroid),
                                cb - dot(nb, centroid));
      const uint64_t a = vertex(V, u(V), vv(V), 0, cb - dot(nb, V));
      const uint64_t e = vertex(E, u(E), vv(E), ca - dot(na, E), 0);
      // The curve bulges beyond the chord from V to E towards K, so the outer triangles reach one
      // unit past V, E and K; u and v locate the curve within them.
      const Point O1 = add(V, na), O2 = add(E, nb), O3 = add(K, normalise(add(na, nb)));
      const uint64_t o1 = vertex(O1, u(O1), vv(O1), kFar, kFar);
      const uint64_t o2 = vertex(O2, u(O2), vv(O2), kFar, kFar);
      const uint64_t o3 = vertex(O3, u(O3), vv(O3), kFar, kFar);
      tri(o1, a, e);
      tri(o2, o1, e);
      tri(o3, o1, o2);
      if (k >= 3) tri(c, e, a);
    }
  }
  return mesh;
}

}  // namespace tarn::icon::convex
