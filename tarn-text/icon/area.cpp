/*
 * Sorts shapes into classes whose pixel coverage has a closed formula and computes that coverage.
 * classify_area applies the matrix and stroke width, and returns either a geometric class in
 * device coordinates or one of Hairline, Tessellate and General, which carry no such geometry.
 * cover_analytic_area then evaluates the geometric classes at pixel centres and writes one byte
 * per pixel. For the other three it writes zeros, so their coverage has to come from elsewhere.
 */
#include "tarn-text/icon/area.h"

#include <algorithm>
#include <cmath>

#include "base/fatal.h"
#include "base/float_math.h"

namespace tarn::icon {
namespace {

constexpr float kHairlineMax = 1.00390625f;

Point apply(const Matrix& m, float x, float y) {
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

// Strokes up to 1 + 1/256 pixels wide become hairlines; the margin absorbs rounding in the scaled
// width. Wider ones are General.
AreaClass thin_rule(float w) {
  if (w <= kHairlineMax) return area::Hairline{w};
  return area::General{};
}

// Checks that the matrix columns have equal squared length and are perpendicular, within 1/4096.
// Only then does a stroke keep the same width in every direction.
bool is_similarity(const Matrix& m) {
  return std::fabs((m.a * m.a + m.b * m.b) - (m.c * m.c + m.d * m.d)) <= 1.0f / 4096.0f &&
         std::fabs(m.a * m.c + m.b * m.d) <= 1.0f / 4096.0f;
}

AreaClass fallback_rule(const StrokeStyle* stroke, float w, const Matrix& m) {
  if (stroke == nullptr) return area::General{};
  if (stroke->join == LineJoin::Round) return thin_rule(w);
  if (w > kHairlineMax && w <= 20.0f && is_similarity(m)) return area::Tessellate{};
  return thin_rule(w);
}

// Grows the box by half the stroke width for the outer edge and shrinks it for the hole. A circle
// of radius 10 with stroke width 4 gets radii 12 and 8. If nothing is left inside, the shape stays
// solid.
AreaClass ring(Rect box, float radius, float h) {
  area::RoundBox out;
  out.outer = {box.x0 - h, box.y0 - h, box.x1 + h, box.y1 + h};
  out.radius = radius + h;
  const Rect inner{box.x0 + h, box.y0 + h, box.x1 - h, box.y1 - h};
  if (inner.x0 < inner.x1 && inner.y0 < inner.y1) {
    out.hole = area::RoundHole{inner, std::fmax(radius - h, 0.0f)};
  }
  return out;
}

AreaClass box_or_stroke(Point lo, Point hi, const StrokeStyle* stroke, float w, float h) {
  if (stroke == nullptr) return area::Box{{lo.x, lo.y, hi.x, hi.y}};
  // Only miter joins give the outer edge the square corners that BoxStroke describes.
  if (stroke->join != LineJoin::Miter) return thin_rule(w);
  area::BoxStroke out;
  out.outer = {lo.x - h, lo.y - h, hi.x + h, hi.y + h};
  out.half_width = h;
  // The hole exists only if the stroke is narrower than both sides. A 10 by 3 box with a stroke 4
  // wide is filled solid.
  if (2 * h < hi.x - lo.x && 2 * h < hi.y - lo.y)
    out.hole = Rect{lo.x + h, lo.y + h, hi.x - h, hi.y - h};
  return out;
}

// The axis-aligned rectangle test on the untransformed points.
std::optional<std::pair<Point, Point>> path_rectangle(const std::vector<PathSegment>& s,
                                                      const Matrix& m) {
  using Tag = PathSegment::Tag;
  // Accepts a single closed contour of straight lines, with or without an explicit return to the
  // starting point.
  if (s.size() < 2 || s.front().tag != Tag::MoveTo || s.back().tag != Tag::Close) return {};
  std::vector<Point> pts{{s[0].v[0], s[0].v[1]}};
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i].tag != Tag::LineTo) return {};
    pts.push_back({s[i].v[0], s[i].v[1]});
  }
  if (pts.size() == 5 && pts[4] == pts[0]) pts.pop_back();
  if (pts.size() != 4) return {};
  const std::array<uint8_t, 4> kinds =
      classify_quad_edges(std::span<const Point, 4>(pts.data(), 4));
  size_t cursor = 0;
  // Edges must alternate between horizontal and vertical. The corners (0,0), (4,0), (4,3), (0,3)
  // give kinds 0, 1, 0, 1.
  if (std::find(kinds.begin(), kinds.end(), 2) != kinds.end() ||
      adjacent_equal_in_cycle(cursor, kinds))
    return {};
  // Taking minima and maxima after the transform keeps lo below hi even when the matrix flips an
  // axis.
  Point lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
  for (const Point& t : transform_points(pts, m)) {
    lo = {std::fmin(lo.x, t.x), std::fmin(lo.y, t.y)};
    hi = {std::fmax(hi.x, t.x), std::fmax(hi.y, t.y)};
  }
  return std::pair{lo, hi};
}

// The order matters: rectangles are taken first, then convex outlines of moderate width, then a
// single line. What remains is decided by stroke width alone.
AreaClass classify_path(const ShapePath& path, const Matrix& m, const StrokeStyle* stroke,
                        bool axis_aligned, bool uniform, float w, float h) {
  using Tag = PathSegment::Tag;
  const auto& s = path.segments;
  if (axis_aligned) {
    if (auto rect = path_rectangle(s, m))
      return box_or_stroke(rect->first, rect->second, stroke, w, h);
  }
  if (stroke == nullptr) return area::General{};
  if (stroke->join != LineJoin::Round && w > kHairlineMax && w <= 20.0f && is_similarity(m) &&
      single_convex_contour(s)) {
    return area::Tessellate{};
  }
  if (s.size() == 2 && s[0].tag == Tag::MoveTo && s[1].tag == Tag::LineTo) {
    if (auto seg = classify_segment(apply(m, s[0].v[0], s[0].v[1]), apply(m, s[1].v[0], s[1].v[1]),
                                    stroke->cap, h, uniform)) {
      return *seg;
    }
  }
  return thin_rule(w);
}

}  // namespace

// Kind 0 is horizontal, 1 vertical, and 2 slanted or of zero length. The comparisons are exact, so
// a slightly tilted edge is 2.
std::array<uint8_t, 4> classify_quad_edges(std::span<const Point, 4> quad) {
  std::array<uint8_t, 4> kinds{};
  for (size_t i = 0; i < 4; ++i) {
    const Point a = quad[i], b = quad[(i + 1) % 4];
    kinds[i] = (a.x != b.x && a.y == b.y) ? 0 : (a.x == b.x && a.y != b.y) ? 1 : 2;
  }
  return kinds;
}

// Takes device-space end points and half the stroke width h. Returns nullopt when the line has no
// closed form here, and the caller falls back to thin_rule.
std::optional<AreaClass> classify_segment(Point p0, Point p1, LineCap cap, float h, bool uniform) {
  const float e = cap != LineCap::Butt ? h : 0.0f;
  const bool vertical = p0.x == p1.x, horizontal = p0.y == p1.y;
  // Axis-aligned lines become boxes, extended by h at the ends unless the cap is butt. From (2,5)
  // to (8,5) with h 1 and square caps, the box is (1,4) to (9,6).
  if (uniform && (vertical || horizontal)) {
    float ex, ey;
    if (vertical && horizontal) {
      ex = ey = e;
    } else if (vertical) {
      ex = h;
      ey = e;
    } else {
      ex = e;
      ey = h;
    }
    const Rect box{std::fmin(p0.x, p1.x) - ex, std::fmin(p0.y, p1.y) - ey,
                   std::fmax(p0.x, p1.x) + ex, std::fmax(p0.y, p1.y) + ey};
    // Catches a zero-length line with butt caps, which covers nothing. With other caps it still
    // draws a dot.
    if (!(box.x1 > box.x0) || !(box.y1 > box.y0)) return std::nullopt;
    // Round caps are a box with corner radius h. This precedes the width test, so thin round lines
    // are also accepted.
    if (cap == LineCap::Round) return area::RoundBox{std::nullopt, box, h};
    if (2 * h < 0.99609375f) return std::nullopt;
    return area::Box{box};
  }
  const float dx = p1.x - p0.x, dy = p1.y - p0.y;
  const float len = std::hypot(dx, dy);
  if (2 * h < 0.99609375f || cap == LineCap::Round || len < 1e-6f) return std::nullopt;
  const Point d{dx / len, dy / len};
  const Point s{p0.x - e * d.x, p0.y - e * d.y}, t{p1.x + e * d.x, p1.y + e * d.y};
  const Point n{-d.y * h, d.x * h};
  // The corners go around the outline in order, which cover_segment_quad needs to form its edges.
  return area::SegmentQuad{{s.x + n.x, s.y + n.y},
                           {t.x + n.x, t.y + n.y},
                           {t.x - n.x, t.y - n.y},
                           {s.x - n.x, s.y - n.y}};
}

AreaClass classify_area(const DrawShape& shape, const Matrix& m, const StrokeStyle* stroke) {
  // The square root of the determinant is the mean scale. With a = 2 and d = 8 it is 4, so a
  // stroke of 1.5 becomes 6 wide.
  const float s = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  const float w = stroke != nullptr ? s * stroke->width : 0.0f;
  const float h = w / 2;
  const bool axis_aligned = m.b == 0 && m.c == 0;
  // Absolute values let mirrored matrices count as uniform.
  const bool uniform = axis_aligned && std::fabs(m.a) == std::fabs(m.d);

  if (const auto* path = std::get_if<ShapePath>(&shape)) {
    return classify_path(*path, m, stroke, axis_aligned, uniform, w, h);
  }
  if (const auto* e = std::get_if<ShapeEllipse>(&shape)) {
    // Only a circle under an unrotated, uniform scale stays a circle that RoundBox can describe.
    if (!axis_aligned || !uniform || e->rx != e->ry) return fallback_rule(stroke, w, m);
    const Point c = apply(m, e->cx, e->cy);
    const float r = s * e->rx;
    const Rect box{c.x - r, c.y - r, c.x + r, c.y + r};
    if (stroke == nullptr) return area::RoundBox{std::nullopt, box, r};
    return ring(box, r, h);
  }
  const auto& rr = std::get<ShapeRoundRect>(shape);
  if (!axis_aligned || !uniform)
    return stroke != nullptr ? thin_rule(w) : AreaClass{area::General{}};
  // Two opposite corners suffice because the matrix is axis-aligned here; they are sorted again
  // since a flip swaps them.
  const Point p0 = apply(m, rr.x0, rr.y0), p1 = apply(m, rr.x1, rr.y1);
  const Point lo{std::fmin(p0.x, p1.x), std::fmin(p0.y, p1.y)};
  const Point hi{std::fmax(p0.x, p1.x), std::fmax(p0.y, p1.y)};
  if (rr.radius == 0) return box_or_stroke(lo, hi, stroke, w, h);
  const float r = s * rr.radius;
  if (stroke == nullptr) return area::RoundBox{std::nullopt, {lo.x, lo.y, hi.x, hi.y}, r};
  return ring({lo.x, lo.y, hi.x, hi.y}, r, h);
}

namespace {

uint8_t to_byte(float cov) {
  const float c = std::fmin(std::fmax(cov, 0.0f), 1.0f);  // NaN becomes 0
  return static_cast<uint8_t>(std::round(c * 255.0f));
}

// Signed distance to the outline, negative inside. The radius is limited to half the shorter side.
// For a 10 by 10 box with radius 2, the centre gives -5.
float rounded_box_distance(const Rect& b, float r, float px, float py) {
  const float hw = (b.x1 - b.x0) / 2, hh = (b.y1 - b.y0) / 2;
  const float cx = b.x0 + hw, cy = b.y0 + hh;
  const float rr = std::fmin(std::fmin(r, hw), hh);
  const float qx = std::fabs(px - cx) - hw + rr, qy = std::fabs(py - cy) - hh + rr;
  return std::hypot(std::fmax(qx, 0.0f), std::fmax(qy, 0.0f)) + std::fmin(std::fmax(qx, qy), 0.0f) -
         rr;
}

float box_distance(const Rect& b, float px, float py) {
  return std::fmin(std::fmin(px - b.x0, b.x1 - px), std::fmin(py - b.y0, b.y1 - py));
}

float cover_box_stroke(const area::BoxStroke& bs, float px, float py) {
  // Strokes under one pixel wide are widened in the ramps below and dimmed by thin instead. A half
  // width of 0.25 gives a factor of 2/3.
  const float t = std::isnan(bs.half_width) ? 0.5f : std::fmin(bs.half_width, 0.5f);
  const float thin = t < 0.5f ? 2 * t / (t + 0.5f) : 1.0f;
  const float outer = base::clamp01(box_distance(bs.outer, px, py) + 1 - t);
  float open = 1;
  if (bs.hole) {
    const Rect& in = *bs.hole;
    const float ihw = (in.x1 - in.x0) / 2, ihh = (in.y1 - in.y0) / 2;
    const float m = std::fmin(ihh, ihw);
    // k is above 0 when the hole is too small for a full ramp, and is then the lowest value open
    // can take. A hole 0.5 wide with t 0.5 gives k 0.5, so its centre keeps half coverage.
    const float k = std::fmax(1 - m / (1 - t), 0.0f);
    if (k == 0) {
      open = base::clamp01((1 - t) - box_distance(in, px, py));
    } else {
      const float gx = (std::fmin(px - in.x0, in.x1 - px) + t) / (std::fmin(1 - t, ihw) + t);
      const float gy = (std::fmin(py - in.y0, in.y1 - py) + t) / (std::fmin(1 - t, ihh) + t);
      open = 1 - (1 - k) * base::clamp01(std::fmin(gx, gy));
    }
  }
  return std::fmin(open, outer) * thin;
}

float cover_segment_quad(const area::SegmentQuad& q, float px, float py) {
  auto cross = [](Point u, Point v) { return u.x * v.y - u.y * v.x; };
  const float sc = cross({q.b.x - q.a.x, q.b.y - q.a.y}, {q.c.x - q.a.x, q.c.y - q.a.y});
  // Normalises the winding so that distances are positive inside for either corner order.
  const float sign = std::isnan(sc) ? NAN : (sc < 0 ? -1.0f : 1.0f);
  const Point corners[4] = {q.a, q.b, q.c, q.d};
  float d = 3.4028235e38f;
  for (int i = 0; i < 4; ++i) {
    const Point e0 = corners[i], e1 = corners[(i + 1) % 4];
    const Point edge{e1.x - e0.x, e1.y - e0.y};
    // The floor on the edge length prevents division by zero when two corners coincide.
    const float dist =
        sign * cross(edge, {px - e0.x, py - e0.y}) / std::fmax(std::hypot(edge.x, edge.y), 1e-6f);
    d = std::fmin(d, dist);
  }
  return d + 0.5f;
}

}  // namespace

// The mask must hold at least n * n bytes, or the call is fatal; bytes beyond that are left
// untouched.
void cover_analytic_area(const AreaClass& cls, uint32_t n, std::span<uint8_t> mask) {
  if (n == 0) return;
  if (mask.size() < static_cast<size_t>(n) * n) base::fatal("analytic coverage mask too short");
  for (uint32_t row = 0; row < n; ++row) {
    const float py = static_cast<float>(row) + 0.5f;
    for (uint32_t col = 0; col < n; ++col) {
      const float px = static_cast<float>(col) + 0.5f;
      float cov = 0;
      if (const auto* b = std::get_if<area::Box>(&cls)) {
        cov = box_distance(b->rect, px, py) + 0.5f;
      } else if (const auto* bs = std::get_if<area::BoxStroke>(&cls)) {
        cov = cover_box_stroke(*bs, px, py);
      } else if (const auto* q = std::get_if<area::SegmentQuad>(&cls)) {
        cov = cover_segment_quad(*q, px, py);
      } else if (const auto* rb = std::get_if<area::RoundBox>(&cls)) {
        cov = base::clamp01(0.5f - rounded_box_distance(rb->outer, rb->radius, px, py));
        // The hole's distance is positive outside it, so adding 0.5 removes coverage within the
        // hole and keeps the ring.
        if (rb->hole) {
          cov *=
              base::clamp01(0.5f + rounded_box_distance(rb->hole->rect, rb->hole->radius, px, py));
        }
      }
      mask[static_cast<size_t>(row) * n + col] = to_byte(cov);
    }
  }
}

}  // namespace tarn::icon
