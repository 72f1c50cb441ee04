/*
 * Builds, triangulates and trims small vector shapes. Triangulation cuts ears off a ring of vertex
 * indices until three are left, with a fan for outlines that offer no ear. Trimming treats the
 * strokes, in drawing order, as one long path: it measures them all first, then walks the items
 * with a running distance to keep, cut or drop each stroke and fade each fill.
 */
#include "tarn-core/shape.h"

#include <algorithm>
#include <cmath>

#include "tarn-core/geometry_ops.h"

namespace tarn {

Shape Shape::stroke(std::vector<Point> points, bool closed, float width, bool round_caps,
                    Color color) && {
  if (width > 0.0f && points.size() >= 2)
    items.push_back(ShapeStroke{std::move(points), color, width, closed, round_caps});
  return std::move(*this);
}

namespace {

float cross(Point o, Point p, Point q) {
  return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
}

// Adjacency wraps around the outline: in a square, triangle 3,0,1 has sides 3–0 and 0–1 on the
// outline and 1–3 inside, giving 1 | 2 = 3.
std::uint32_t edge_bits(std::size_t a, std::size_t b, std::size_t c, std::size_t n) {
  auto adjacent = [n](std::size_t i, std::size_t j) {
    return (i + 1) % n == j || (j + 1) % n == i;
  };
  return (adjacent(a, b) ? 1u : 0u) | (adjacent(b, c) ? 2u : 0u) | (adjacent(c, a) ? 4u : 0u);
}

}  // namespace

std::vector<Triangle> triangulate_polygon(const std::vector<Point>& points) {
  std::size_t n = points.size();
  std::vector<Triangle> out;
  if (n < 3) return out;

  float area = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    Point p = points[i];
    Point q = points[(i + 1) % n];
    area += p.x * q.y - p.y * q.x;
  }
  // Only the sign of the doubled area matters; it decides which sign of cross counts as convex.
  bool ccw = area > 0.0f;
  auto convex = [ccw](float c) { return ccw ? c > 0.0f : c < 0.0f; };
  auto emit = [&](std::size_t a, std::size_t b, std::size_t c) {
    out.push_back(Triangle{a, b, c, edge_bits(a, b, c, n)});
  };

  std::vector<std::size_t> ring(n);
  for (std::size_t i = 0; i < n; ++i)
    ring[i] = i;
  out.reserve(n - 2);
  std::size_t f = 0;
  std::size_t laps = 0;

  while (ring.size() >= 4) {
    std::size_t m = ring.size();
    std::size_t at = f % m;
    std::size_t prev = ring[(f + m - 1) % m];
    std::size_t cur = ring[at];
    std::size_t next = ring[(f + 1) % m];
    Point pp = points[prev];
    Point pc = points[cur];
    Point pn = points[next];
    float c = cross(pp, pc, pn);

    bool ear = false;
    if (convex(c)) {
      ear = true;
      for (std::size_t u : ring) {
        if (u == prev || u == cur || u == next) continue;
        Point pu = points[u];
        float c1 = cross(pp, pc, pu);
        float c2 = cross(pc, pn, pu);
        float c3 = cross(pn, pp, pu);
        // A vertex on the border counts as inside and blocks the ear.
        bool inside = ccw ? (c1 >= 0.0f && c2 >= 0.0f && c3 >= 0.0f)
                          : (c1 <= 0.0f && c2 <= 0.0f && c3 <= 0.0f);
        if (inside) {
          ear = false;
          break;
        }
      }
    }

    // After a full lap without an ear, a vertex in line with its neighbours is dropped without a
    // triangle, as it covers no area.
    if (ear || (laps >= m && c == 0.0f)) {
      if (ear) emit(prev, cur, next);
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(at));
      laps = 0;
      // The erased slot now holds the following vertex, so f stays put and wraps only if the last
      // one went.
      f = f % (m - 1);
      continue;
    }
    ++laps;
    // `laps` counts vertices tried since the last cut, so a ring of 5 gives up at the eleventh.
    // Triangles already emitted stay, and the fan covers the rest.
    if (laps > 2 * m) {
      // No ear left after two laps (a self-touching outline): fall back to a fan.
      for (std::size_t k = 1; k + 1 < m; ++k)
        emit(ring[0], ring[k], ring[k + 1]);
      return out;
    }
    f = (f + 1) % m;
  }
  emit(ring[0], ring[1], ring[2]);
  return out;
}

namespace {

float distance(Point a, Point b) {
  float dx = b.x - a.x;
  float dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

float stroke_length(const ShapeStroke& s) {
  if (s.points.size() < 2) return 0.0f;
  float len = 0.0f;
  for (std::size_t i = 0; i + 1 < s.points.size(); ++i)
    len += distance(s.points[i], s.points[i + 1]);
  // cut_stroke adds the closing segment under the same three-point rule, so its distances agree
  // with this length.
  if (s.closed && s.points.size() >= 3) len += distance(s.points.back(), s.points.front());
  return len;
}

Point point_on_segment(Point a, Point b, float seg_len, float into) {
  // Avoids dividing by zero when two points coincide.
  if (seg_len <= 0.0f) return a;
  return lerp(a, b, std::clamp(into / seg_len, 0.0f, 1.0f));
}

// The part of a stroke between path distances from and to (from < to).
std::vector<Point> cut_stroke(const ShapeStroke& s, float from, float to) {
  std::vector<Point> path = s.points;
  if (s.closed && path.size() >= 3) path.push_back(path.front());

  std::vector<Point> out;
  float run = 0.0f;
  bool started = false;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    Point a = path[i];
    Point b = path[i + 1];
    float seg = distance(a, b);
    float seg_end = run + seg;
    // Strict, so a segment ending exactly at `from` is skipped. With segments of 10 and a cut from
    // 5 to 15, the part holds the middle of the first, the corner and the middle of the second.
    if (!started && seg_end > from) {
      out.push_back(point_on_segment(a, b, seg, from - run));
      started = true;
    }
    if (started) {
      if (seg_end >= to) {
        out.push_back(point_on_segment(a, b, seg, to - run));
        return out;
      }
      out.push_back(b);
    }
    run = seg_end;
  }
  // Reached when the path ends before `to`, for instance by rounding; the part then runs to the
  // last point.
  return out;
}

}  // namespace

Shape trim_shape(const Shape& shape, float start, float end) {
  start = std::isnan(start) ? 0.0f : std::clamp(start, 0.0f, 1.0f);
  end = std::isnan(end) ? 1.0f : std::clamp(end, 0.0f, 1.0f);
  if (start <= 0.0f && end >= 1.0f) return shape;

  float total = 0.0f;
  for (const ShapeItem& item : shape.items) {
    if (const auto* s = std::get_if<ShapeStroke>(&item)) total += stroke_length(*s);
  }
  float from = start * total;
  float to = end * total;

  Shape out;
  float d = 0.0f;
  for (const ShapeItem& item : shape.items) {
    if (const auto* fill = std::get_if<ShapeFill>(&item)) {
      // `d` is the stroke length drawn before this fill. With d 20 and `to` 14, r is 8 and the
      // alpha factor is (14 - 12) / 8 = 0.25. A fill ahead of the strokes keeps its full colour,
      // and without stroke length `end` itself is the factor.
      float v = 1.0f;
      if (total <= 0.0f) {
        v = end;
      } else if (d > 0.0f) {
        float r = std::min(d, 8.0f);
        float k = std::max(0.0f, (to - (d - r)) / r);
        v = k > 1.0f ? 1.0f : k;
      }
      if (v > 0.0f) {
        ShapeFill kept = *fill;
        kept.color.a *= v;
        out.items.emplace_back(std::move(kept));
      }
      continue;
    }
    const auto& s = std::get<ShapeStroke>(item);
    float len = stroke_length(s);
    float o = d + len;
    float t = std::max(from, d);
    float u = std::min(o, to);
    // A stroke wholly in range is copied as it is and stays closed; a cut one becomes open,
    // because its ends no longer meet.
    if (from <= d && o <= to) {
      out.items.emplace_back(s);
    } else if (t < u) {
      std::vector<Point> part = cut_stroke(s, t - d, u - d);
      if (part.size() >= 2) {
        out.items.emplace_back(ShapeStroke{std::move(part), s.color, s.width, false, s.round_caps});
      }
    }
    d = o;
  }
  return out;
}

}  // namespace tarn
