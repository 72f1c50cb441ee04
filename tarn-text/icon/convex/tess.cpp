/*
 * Turns the stroke of a closed convex outline into triangles with a coverage at each vertex.
 * stroke_mesh maps the segments to pixels and feeds them to a Tessellator, which flattens curves
 * into one polygon and drops near-duplicate and nearly collinear points. outset_ring then lays two
 * rings outward and inset_rings works inward, all appending to the same vertex and index lists.
 * Points may be removed only before triangles refer to them, and a new ring needs init_ring before
 * it can be offset again.
 */
#include "tarn-text/icon/convex/tess.h"
#include "tarn-text/icon/convex/vec.h"

#include <cmath>
#include <span>
#include <vector>

#include "base/fatal.h"

namespace tarn::icon::convex::tess {
namespace {

// Compared with a squared distance, so points closer than 1/16 of a pixel count as one.
constexpr float kNear = 1.0f / 256.0f;
constexpr float kStraight = 0.0625f;
constexpr float kRound = 0.8f;
constexpr float kParallel = 1.0f / 4096.0f;
constexpr uint8_t kSharp = 0, kUndecided = 1, kCurve = 2;

bool near(Point a, Point b) {
  return len2(sub(a, b)) < kNear;
}

// Works in double so that squaring large floats doesn't overflow. A zero or non-finite result
// becomes {0, 0}, which is_zero can detect.
Point unit_of(Point v) {
  const double l = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y);
  const Point n{static_cast<float>(v.x / l), static_cast<float>(v.y / l)};
  if (!std::isfinite(n.x) || !std::isfinite(n.y) || l == 0) return {0, 0};
  return n;
}
bool is_zero(Point v) {
  return v.x == 0 && v.y == 0;
}

Point turn(Point v, int side) {
  return side > 0 ? Point{-v.y, v.x} : Point{v.y, -v.x};
}

Point edge_normal(Point d, int side) {
  return unit_of(side > 0 ? Point{-d.y, d.x} : Point{d.y, -d.x});
}

// The negated sum of two outward normals points inward. At a full reversal the normals cancel, and
// the quarter turns then add up to the direction of the outgoing edge.
Point corner_bisector(Point n_prev, Point n_this, int side) {
  const Point s = unit_of(add(n_prev, n_this));
  if (!is_zero(s)) return mul(s, -1);
  return unit_of(add(turn(n_this, -side), turn(n_prev, side)));
}

// The normal belongs to the edge that leaves the point. index is a place in Tessellator::pts,
// while source_edge names the polygon edge from which inset depth is measured.
struct RingPoint {
  Point normal, bisector;
  uint64_t index;
  uint64_t source_edge;
};
using Ring = std::vector<RingPoint>;

// The ring of a contour's n corners: each corner's edge normal and bisector
// with the corner as its own point and source edge.
Ring pair_indexed_points(std::span<const Point> normals, std::span<const Point> bisectors,
                         size_t n) {
  if (n > normals.size() || n > bisectors.size())
    base::fatal("pair_indexed_points: index out of range");
  Ring ring;
  ring.reserve(n);
  for (size_t i = 0; i < n; ++i)
    ring.push_back({normals[i], bisectors[i], i, i});
  return ring;
}

float distance2_to_segment(Point p, Point a, Point b) {
  const Point ab = sub(b, a);
  const float l2 = len2(ab);
  const float t = l2 > 0 ? dot(sub(p, a), ab) / l2 : 0;
  if (!(t > 0)) return len2(sub(p, a));
  if (t >= 1) return len2(sub(p, b));
  const float c = cross(ab, sub(p, a));
  return c * c / l2;
}

Point half(Point a, Point b) {
  return {static_cast<float>((static_cast<double>(a.x) + b.x) / 2),
          static_cast<float>((static_cast<double>(a.y) + b.y) / 2)};
}

// Emits the end of each piece but not p0, which the caller already has. The budget halves at each
// split, so 4 allows at most 4 points; 0.04 is 0.2 pixels squared.
void flatten_quad(Point p0, Point p1, Point p2, int budget, std::vector<Point>& out) {
  if (budget < 2 || distance2_to_segment(p1, p0, p2) < 0.04f) {
    out.push_back(p2);
    return;
  }
  const Point a = half(p0, p1), b = half(p1, p2), m = half(a, b);
  flatten_quad(p0, a, m, budget / 2, out);
  flatten_quad(m, b, p2, budget / 2, out);
}

void flatten_cubic(Point p0, Point p1, Point p2, Point p3, int budget, std::vector<Point>& out) {
  if (budget < 2 ||
      (distance2_to_segment(p1, p0, p3) < 0.04f && distance2_to_segment(p2, p0, p3) < 0.04f)) {
    out.push_back(p3);
    return;
  }
  const Point ab = half(p0, p1), bc = half(p1, p2), cd = half(p2, p3);
  const Point abc = half(ab, bc), bcd = half(bc, cd), m = half(abc, bcd);
  flatten_cubic(p0, ab, abc, m, budget / 2, out);
  flatten_cubic(m, bcd, cd, p3, budget / 2, out);
}

// Halving a curve cuts its squared deviation by 16, so the level is log2(s) / 4 rounded up, at
// most 10. For s = 17, e is 5 and the level 2, giving 4 pieces; for the exact power 16, up is 4
// and the level 1.
int flatten_level(float s) {
  if (!(s > 1)) return 0;
  int e;
  const float mant = std::frexp(s, &e);
  const int up = mant == 0.5f ? e - 1 : e;
  return std::min((up + 3) >> 2, 10);
}

// pts, cov, movable and state run in parallel and change length through add_point and remove_last,
// so one vertex number is valid in all four.
struct Tessellator {
  std::vector<Point> pts;
  std::vector<float> cov;
  std::vector<uint8_t> movable;
  std::vector<uint8_t> state;
  std::vector<uint64_t> indices;
  // Sum of the offsets given up in the current straight run; it stops many tiny bends from being
  // flattened away one by one.
  float error = 0;
  int side = 1;
  LineJoin join = LineJoin::Miter;
  float miter_limit = 4;
  std::vector<Point> poly;       // the source polygon
  std::vector<Point> normals;    // per polygon edge
  std::vector<Point> bisectors;  // per polygon corner

  uint64_t add_point(Point p, float c, bool can_move, uint8_t s) {
    pts.push_back(p);
    cov.push_back(c);
    movable.push_back(can_move ? 1 : 0);
    state.push_back(s);
    return pts.size() - 1;
  }
  void remove_last() {
    pts.pop_back();
    cov.pop_back();
    movable.pop_back();
    state.pop_back();
  }
  // Fused corners produce triangles with a repeated vertex; dropping them here spares the callers
  // a check.
  void triangle(uint64_t a, uint64_t b, uint64_t c) {
    if (a == b || b == c || a == c) return;
    indices.insert(indices.end(), {a, b, c});
  }

  // Whether mid lies within the straightness tolerance between f and p;
  // accumulates the error when it does.
  bool straight_between(Point f, Point mid, Point p) {
    const Point fp = sub(p, f);
    const Point n = unit_of({-fp.y, fp.x});
    const float dist = is_zero(n) ? 0.0f : std::fabs(dot(sub(mid, f), n));
    // Both dot products must be positive, so a point where the path doubles back is kept although
    // it lies on the line.
    if (dist + error < kStraight && dot(sub(mid, f), fp) > 0 && dot(sub(p, mid), fp) > 0) {
      error += dist;
      return true;
    }
    return false;
  }

  void line_to(Point p, uint8_t s) {
    if (!pts.empty() && near(p, pts.back())) return;
    if (pts.size() >= 2) {
      if (straight_between(pts[pts.size() - 2], pts.back(), p)) {
        remove_last();
        // Dropping the middle point can leave p right next to the new last point, so nearness is
        // tested again.
        if (near(p, pts.back())) return;
      } else {
        error = 0;
      }
    } else {
      error = 0;
    }
    add_point(p, 1, false, s);
  }

  // Whether a curve's end is smooth depends on the edge that follows, so it stays undecided until
  // stroke_mesh has the whole polygon. A curve flattened to one line ends in a sharp corner.
  void take_curve_points(const std::vector<Point>& out) {
    for (size_t i = 0; i + 1 < out.size(); ++i)
      line_to(out[i], kCurve);
    if (!out.empty()) line_to(out.back(), out.size() > 1 ? kUndecided : kSharp);
  }

  void quad_to(Point p0, Point p1, Point p2) {
    const float s = len2(add(sub(p0, mul(p1, 2)), p2)) * 1.5625f;
    std::vector<Point> out;
    flatten_quad(p0, p1, p2, 1 << flatten_level(s), out);
    take_curve_points(out);
  }

  void cubic_to(Point p0, Point p1, Point p2, Point p3) {
    const float s =
        std::fmax(len2(add(sub(p0, mul(p1, 2)), p2)), len2(add(sub(p1, mul(p2, 2)), p3))) *
        14.0625f;
    std::vector<Point> out;
    flatten_cubic(p0, p1, p2, p3, 1 << flatten_level(s), out);
    take_curve_points(out);
  }

  // Two passes, because the bisector of point 0 needs the normal of the last edge.
  void init_ring(Ring& ring) const {
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
      ring[i].normal = edge_normal(sub(pts[ring[(i + 1) % n].index], pts[ring[i].index]), side);
    }
    for (size_t i = 0; i < n; ++i) {
      ring[i].bisector = corner_bisector(ring[(i + n - 1) % n].normal, ring[i].normal, side);
    }
  }

  // Each corner gets a point along both of its edge normals, fused if nearly equal, and the gap
  // between them is filled by the corner's state and the join. Two triangles then tie each edge to
  // its outer copy. The input ring needs its normals and bisectors set.
  void outset_ring(const Ring& ring, float o, float c, Ring& next) {
    const size_t n = ring.size();
    uint64_t first_perp1 = 0, last_perp2 = 0;
    for (size_t i = 0; i < n; ++i) {
      const RingPoint& rp = ring[i];
      const RingPoint& prev = ring[(i + n - 1) % n];
      // A copy, not a reference, since add_point can reallocate pts.
      const Point P = pts[rp.index];
      const uint8_t corner = state[rp.index];
      const uint64_t perp1 = add_point(add(P, mul(prev.normal, o)), c, false, corner);
      next.push_back({{}, {}, perp1, i});
      const Point p2 = add(P, mul(rp.normal, o));
      const uint64_t perp2 = near(p2, pts[perp1]) ? perp1 : add_point(p2, c, false, corner);
      if (perp2 != perp1) {
        const float nd = dot(prev.normal, rp.normal);
        const float bl = std::sqrt(len2(rp.bisector));
        auto extra = [&](Point q) {
          if (near(q, pts[perp1])) return false;
          const uint64_t id = add_point(q, c, false, kSharp);
          next.push_back({{}, {}, id, i});
          triangle(rp.index, perp1, id);
          triangle(rp.index, id, perp2);
          return true;
        };
        if (corner == kCurve) {
          if (nd < kRound) {
            extra(add(P, mul(rp.bisector, -o / bl)));
          } else {
            triangle(rp.index, perp1, perp2);
          }
        } else if (join == LineJoin::Miter) {
          // The squared cosine of half the turn, so length2 is the squared distance to the miter
          // tip. A right angle with o = 3 gives nd = 0, sin2 = 0.5 and length2 = 18, under the 144
          // that a miter limit of 4 allows.
          const float sin2 = std::fmax((1 + nd) / 2, 0.0f);
          const float length2 = o * o / sin2;
          const float limit = o * miter_limit;
          if (length2 > limit * limit ||
              !extra(add(P, mul(rp.bisector, -std::sqrt(length2) / bl)))) {
            triangle(rp.index, perp1, perp2);
          }
        } else {
          triangle(rp.index, perp1, perp2);
        }
        next.push_back({{}, {}, perp2, i});
      }
      if (i == 0) {
        first_perp1 = perp1;
      } else {
        triangle(prev.index, perp1, rp.index);
        triangle(prev.index, last_perp2, perp1);
      }
      last_perp2 = perp2;
    }
    triangle(ring[n - 1].index, first_perp1, ring[0].index);
    triangle(ring[n - 1].index, last_perp2, first_perp1);
  }

  // Slides s back to the line of polygon edge e, then inward to depth d, so rounding in earlier
  // rings doesn't add up. With n = {0, -1} and b = {0.707, 0.707}, h is -0.707 and a depth of 2
  // moves 2.83 along b. Gives nothing if b runs nearly along the edge or s lies outside it.
  std::optional<Point> point_along_bisector(Point s, Point b, uint64_t e, float d) const {
    const Point n = normals[e];
    const float h = dot(b, n);
    if (std::fabs(h) <= kParallel) return std::nullopt;
    const float t = dot(n, sub(poly[e], s)) / h;
    if (!std::isfinite(t)) return std::nullopt;
    Point base;
    if (std::fabs(t) <= kParallel) {
      base = s;
    } else if (t < 0) {
      base = add(s, mul(b, t));
    } else {
      return std::nullopt;
    }
    return add(base, mul(b, -d / h));
  }

  struct Candidate {
    Point point;
    uint64_t source_edge;
    std::optional<uint64_t> origin;
    bool must_be_new = false;
  };

  // Shrinks the ring to depth dt. Each round goes as deep as the first edge collapse, fuses the
  // corners that met and continues with the rest, until a round can reach dt. On an empty result,
  // the triangles of completed rounds still stay in the mesh.
  std::optional<Ring> inset_rings(Ring ring, float d0, float dt, float ct) {
    if (ring.size() <= 2) return std::nullopt;
    auto coverage_at = [&](float d) {
      if (std::fabs(d0 - dt) <= kParallel) return ct;
      // Linear from 1 at d0 to ct at dt: between 3.5 and 4.5 with ct = 0, depth 4 gets 0.5.
      return std::fmin(std::fmax((d - d0) / (dt - d0) * (ct - 1) + 1, 0.0f), 1.0f);
    };
    for (int r = 0; r < 8; ++r) {
      const size_t n = ring.size();
      std::optional<size_t> best;
      float best_dist = 0, best_t = 0;
      for (size_t i = 0; i < n; ++i) {
        const RingPoint &cur = ring[i], &nx = ring[(i + 1) % n];
        const float c = cross(cur.bisector, nx.bisector);
        if (std::fabs(c) <= kParallel) continue;
        const float t = cross(sub(pts[nx.index], pts[cur.index]), nx.bisector) / c;
        if (!std::isfinite(t) || t <= 0) continue;
        // Turns the length along the bisector into the edge's own inward travel, so that corners
        // of different sharpness compare fairly.
        const float dist = -t * dot(cur.normal, cur.bisector);
        if (!best || dist < best_dist) {
          best = i;
          best_dist = dist;
          best_t = t;
        }
      }
      if (!best) return std::nullopt;
      const RingPoint& bp = ring[*best];
      const Point meet = add(pts[bp.index], mul(bp.bisector, best_t));
      float depth = -dot(normals[bp.source_edge], sub(meet, poly[bp.source_edge]));
      bool last_ring = false;
      if (depth >= dt) {
        depth = dt;
        last_ring = true;
      }

      std::vector<Candidate> cands;
      std::vector<size_t> map(n);
      for (size_t i = 0; i < n; ++i) {
        auto p =
            point_along_bisector(pts[ring[i].index], ring[i].bisector, ring[i].source_edge, depth);
        if (!p) return std::nullopt;
        Candidate c{*p, ring[i].source_edge, ring[i].index, false};
        auto fuse_into = [&](size_t k) {
          cands[k].source_edge = c.source_edge;
          cands[k].origin.reset();
          cands[k].must_be_new = true;
          map[i] = k;
        };
        if (i + 1 < n || cands.empty()) {
          if (!cands.empty() && near(c.point, cands.back().point)) {
            fuse_into(cands.size() - 1);
          } else {
            cands.push_back(c);
            map[i] = cands.size() - 1;
          }
          continue;
        }
        const size_t prev = cands.size() - 1;
        const bool near_prev = near(c.point, cands[prev].point);
        const bool near_first = near(c.point, cands[0].point);
        if (!near_prev && !near_first) {
          cands.push_back(c);
          map[i] = cands.size() - 1;
        } else if (near_prev && !near_first) {
          fuse_into(prev);
        } else if (!near_prev) {
          fuse_into(0);
        } else if (prev == 0 || !near(cands[0].point, cands[prev].point)) {
          fuse_into(prev);
        } else {
          // The last, previous and first points all coincide: the first takes them in, and corners
          // mapped to the previous one are redirected before it goes.
          cands[0].origin.reset();
          cands[0].must_be_new = true;
          for (size_t j = 0; j < i; ++j) {
            if (map[j] == prev) map[j] = 0;
          }
          map[i] = 0;
          cands.pop_back();
        }
      }

      std::vector<uint64_t> made(cands.size());
      for (size_t k = 0; k < cands.size(); ++k) {
        const Candidate& c = cands[k];
        // Later rounds move unfused vertices deeper instead of adding new ones. The r > 0 test
        // protects the ring passed in: vertices from the first inset are movable too, and shifting
        // them in the second would pull the stroke's body to coverage 0.
        if (c.origin && r > 0 && !c.must_be_new && movable[*c.origin]) {
          pts[*c.origin] = c.point;
          cov[*c.origin] = ct;
          made[k] = *c.origin;
        } else {
          made[k] = add_point(c.point, coverage_at(depth), c.origin.has_value(), kSharp);
        }
      }
      for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        triangle(ring[i].index, ring[j].index, made[map[j]]);
        triangle(ring[i].index, made[map[j]], made[map[i]]);
      }
      Ring next;
      for (size_t k = 0; k < cands.size(); ++k)
        next.push_back({{}, {}, made[k], cands[k].source_edge});
      if (last_ring || next.size() < 3) {
        if (next.size() < 3) return std::nullopt;
        init_ring(next);
        return next;
      }
      init_ring(next);
      ring = std::move(next);
    }
    return std::nullopt;
  }
};

Point apply_matrix(const Matrix& m, float x, float y) {
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

}  // namespace

std::optional<StrokeMesh> stroke_mesh(std::span<const PathSegment> commands, const Matrix& m,
                                      float width, LineJoin join, float miter_limit) {
  using Tag = PathSegment::Tag;
  Tessellator t;
  t.join = join == LineJoin::Miter ? LineJoin::Miter : LineJoin::Bevel;
  t.miter_limit = miter_limit;
  Point cur{}, start{};
  bool open = false;
  for (const PathSegment& s : commands) {
    const float* v = s.v.data();
    switch (s.tag) {
      case Tag::MoveTo: {
        // The start isn't stored on MoveTo; it enters as the contour's last point, here or when
        // the path returns to it. Open contours are closed too.
        if (open && !(cur == start)) t.line_to(start, kSharp);
        start = cur = apply_matrix(m, v[0], v[1]);
        open = false;
        break;
      }
      case Tag::LineTo: {
        const Point p = apply_matrix(m, v[0], v[1]);
        if (!(p == cur)) t.line_to(p, kSharp);
        cur = p;
        open = true;
        break;
      }
      case Tag::QuadTo: {
        const Point p1 = apply_matrix(m, v[0], v[1]), p2 = apply_matrix(m, v[2], v[3]);
        if (!(p1 == cur && p2 == cur)) t.quad_to(cur, p1, p2);
        cur = p2;
        open = true;
        break;
      }
      case Tag::CubicTo: {
        const Point p1 = apply_matrix(m, v[0], v[1]), p2 = apply_matrix(m, v[2], v[3]),
                    p3 = apply_matrix(m, v[4], v[5]);
        if (!(p1 == cur && p2 == cur && p3 == cur)) t.cubic_to(cur, p1, p2, p3);
        cur = p3;
        open = true;
        break;
      }
      case Tag::ConicTo: {
        const Point p1 = apply_matrix(m, v[1], v[2]), p2 = apply_matrix(m, v[3], v[4]);
        if (!(p1 == cur && p2 == cur)) {
          const std::vector<Point> q = conic_to_quad_points(cur, p1, p2, v[0]);
          Point from = cur;
          for (size_t i = 0; i + 1 < q.size(); i += 2) {
            // The final end is p2 itself, so rounding in the conic's split leaves no gap before
            // the next segment.
            const Point end = i + 2 >= q.size() ? p2 : q[i + 1];
            t.quad_to(from, q[i], end);
            from = end;
          }
        }
        cur = p2;
        open = true;
        break;
      }
      case Tag::Close:
        if (open && !(cur == start)) t.line_to(start, kSharp);
        cur = start;
        open = false;
        break;
    }
  }
  if (open && !(cur == start)) t.line_to(start, kSharp);

  // Clean-up of the closed polygon.
  if (t.pts.size() > 1 && near(t.pts.back(), t.pts.front())) t.remove_last();
  t.error = 0;
  // line_to never saw the seam, so the last and first points are tested as the middle of a run
  // across it. A dropped first point is overwritten by the last.
  while (t.pts.size() > 2) {
    const size_t n = t.pts.size();
    if (t.straight_between(t.pts[n - 2], t.pts[n - 1], t.pts[0])) {
      t.remove_last();
    } else if (t.straight_between(t.pts[n - 1], t.pts[0], t.pts[1])) {
      t.pts[0] = t.pts[n - 1];
      t.cov[0] = t.cov[n - 1];
      t.movable[0] = t.movable[n - 1];
      t.state[0] = t.state[n - 1];
      t.remove_last();
    } else {
      break;
    }
  }
  const size_t count = t.pts.size();
  if (count < 2) return std::nullopt;
  t.poly = t.pts;

  if (count == 2) {
    t.side = -1;
    const Point d = sub(t.pts[1], t.pts[0]);
    const Point h = unit_of({d.y, -d.x});
    t.normals = {h, mul(h, -1)};
    t.bisectors = {{0, 0}, {0, 0}};
  } else {
    const Point a = sub(t.pts[0], t.pts[count - 1]), b = sub(t.pts[1], t.pts[0]);
    // The turn at corner 0 decides the outward side for the whole polygon, which holds only for a
    // convex outline.
    t.side = cross(a, b) < 0 ? 1 : -1;
    t.normals = edge_normals(t.pts, t.side);
    for (size_t i = 0; i < count; ++i) {
      t.bisectors.push_back(
          corner_bisector(t.normals[(i + count - 1) % count], t.normals[i], t.side));
    }
    for (size_t i = 0; i < count; ++i) {
      const size_t p = (i + count - 1) % count;
      // A curve end followed by a sharp corner becomes sharp. Otherwise edges p and i are
      // compared, and both corners become smooth if the edges are within about 37 degrees of
      // parallel.
      if (t.state[p] != kUndecided) continue;
      if (t.state[i] == kSharp) {
        t.state[p] = kSharp;
      } else {
        const uint8_t s = std::fabs(dot(t.normals[p], t.normals[i])) > kRound ? kCurve : kSharp;
        t.state[p] = t.state[i] = s;
      }
    }
  }
  const Ring initial = pair_indexed_points(t.normals, t.bisectors, count);

  const float scale = std::fmax(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
  // The body stops half a pixel inside the stroke's edge and the fringe ends half a pixel past it.
  // With width 4 and scale 2 the edge is at 4, the body ends at 3.5 and the fringe at 4.5, so
  // coverage 0.5 falls on the edge.
  const float outset = width * scale * 0.5f - 0.5f;
  Ring outer;
  t.outset_ring(initial, outset, 1, outer);
  t.init_ring(outer);
  Ring fringe;
  t.outset_ring(outer, 1.0f, 0, fringe);
  if (initial.size() > 2) {
    if (auto inner = t.inset_rings(initial, 0, outset, 1))
      t.inset_rings(*inner, outset, outset + 1, 0);
  }
  return StrokeMesh{std::move(t.pts), std::move(t.cov), std::move(t.indices)};
}

}  // namespace tarn::icon::convex::tess
