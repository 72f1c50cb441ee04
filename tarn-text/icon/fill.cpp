/*
 * Fills a shape, or the outline of its stroke, into an n × n coverage mask. fill_path_area builds
 * the outline with a tolerance matched to the matrix, strokes it if asked, and then covers a
 * convex result through a curve mesh and anything else through scan_convert. Scan conversion works
 * in buffers kept per thread. shape_segments gives the same shapes as plain segment lists.
 */
#include <cmath>

#include "base/int_math.h"
#include "tarn-text/icon/analytic_coverage/edge.h"
#include "tarn-text/icon/analytic_coverage/rasterize.h"
#include "tarn-text/icon/area.h"
#include "tarn-text/icon/convex/curve.h"
#include "tarn-text/icon/convex/raster.h"

namespace tarn::icon {
namespace {

constexpr float kQuarterWeight = 0.707106769f;  // sqrt(2)/2, bit pattern 0x3F3504F3

float resolution_scale(const Matrix& m) {
  auto length = [](float p, float q) {
    // The float sum overflows for lengths beyond about 1.8e19, and the double hypot then takes
    // over.
    const float sum = p * p + q * q;
    if (std::isfinite(sum)) return std::sqrt(sum);
    return static_cast<float>(std::hypot(static_cast<double>(p), static_cast<double>(q)));
  };
  const float sx = length(m.a, m.c), sy = length(m.b, m.d);
  const float f = std::fmax(sx, sy);
  if (std::isfinite(sx) && std::isfinite(sy) && f > 0) return f;
  return 1.0f;
}

void add_round_rect(PathBuilder& b, const ShapeRoundRect& r) {
  // The radius is held to half the shorter side, so a 10 × 4 rectangle with radius 3 gets 2. Zero,
  // negative and NaN results all fall to the plain rectangle below.
  const float rr = std::fmin(std::fmin(r.radius, (r.x1 - r.x0) / 2), (r.y1 - r.y0) / 2);
  if (!(rr > 0)) {
    b.move_to({r.x0, r.y0});
    b.line_to({r.x1, r.y0});
    b.line_to({r.x1, r.y1});
    b.line_to({r.x0, r.y1});
    b.close();
    return;
  }
  b.move_to({r.x0 + rr, r.y0});
  b.line_to({r.x1 - rr, r.y0});
  b.conic_to({r.x1, r.y0}, {r.x1, r.y0 + rr}, kQuarterWeight);
  b.line_to({r.x1, r.y1 - rr});
  b.conic_to({r.x1, r.y1}, {r.x1 - rr, r.y1}, kQuarterWeight);
  b.line_to({r.x0 + rr, r.y1});
  b.conic_to({r.x0, r.y1}, {r.x0, r.y1 - rr}, kQuarterWeight);
  b.line_to({r.x0, r.y0 + rr});
  b.conic_to({r.x0, r.y0}, {r.x0 + rr, r.y0}, kQuarterWeight);
  b.close();
}

std::optional<Path> build_outline(const DrawShape& shape, float tolerance) {
  if (const auto* e = std::get_if<ShapeEllipse>(&shape)) {
    const float l = e->cx - e->rx, t = e->cy - e->ry, r = e->cx + e->rx, btm = e->cy + e->ry;
    // The extents are subtracted in double because two finite floats can lie further apart than a
    // float can hold. Inverted ellipses are refused too, while a zero radius passes.
    if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(btm) ||
        l > r || t > btm || static_cast<double>(r) - l >= 3.4028234663852886e38 ||
        static_cast<double>(btm) - t >= 3.4028234663852886e38) {
      return std::nullopt;
    }
    PathBuilder b(tolerance, false);
    b.move_to({r, e->cy});
    // A conic whose weight is the cosine of 45 degrees is an exact quarter of an ellipse, so four
    // of them close the shape.
    b.conic_to({r, btm}, {e->cx, btm}, kQuarterWeight);
    b.conic_to({l, btm}, {l, e->cy}, kQuarterWeight);
    b.conic_to({l, t}, {e->cx, t}, kQuarterWeight);
    b.conic_to({r, t}, {r, e->cy}, kQuarterWeight);
    b.close();
    return b.finish();
  }
  if (const auto* rr = std::get_if<ShapeRoundRect>(&shape)) {
    PathBuilder b(tolerance, false);
    add_round_rect(b, *rr);
    return b.finish();
  }
  PathBuilder b(tolerance, true);
  b.add_segments(std::get<ShapePath>(shape).segments);
  return b.finish();
}

bool path_finite(const Path& p) {
  for (const Point& q : p.points) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
  }
  return true;
}

// Buffers reused by every scan conversion on a thread.
struct Scratch {
  Path placed;
  std::vector<uint8_t> coverage;
};

// The next scan conversion on the same thread overwrites these buffers, so nothing may keep a
// reference to their contents across calls.
Scratch& thread_scratch() {
  thread_local Scratch scratch;
  return scratch;
}

// `outline` under `first` and then `second` into `placed`, point for point
// and bound for bound what transforming it twice gives, without the two
// intermediate copies.
void place_outline(const Path& outline, const Matrix& first, const Matrix& second, Path& placed) {
  placed.verbs.assign(outline.verbs.begin(), outline.verbs.end());
  placed.weights.assign(outline.weights.begin(), outline.weights.end());
  placed.points.resize(outline.points.size());
  placed.bounds = outline.bounds;
  for (size_t i = 0; i < outline.points.size(); ++i) {
    // The matrices are applied one after the other, since multiplying them first would round
    // differently.
    const Point p = outline.points[i];
    const Point q{first.a * p.x + first.c * p.y + first.e, first.b * p.x + first.d * p.y + first.f};
    placed.points[i] = {second.a * q.x + second.c * q.y + second.e,
                        second.b * q.x + second.d * q.y + second.f};
  }
  // With no points there is nothing to measure, and the copied bounds stand.
  if (placed.points.empty()) return;
  Bounds b{placed.points[0].x, placed.points[0].y, placed.points[0].x, placed.points[0].y};
  for (const Point& p : placed.points) {
    b.left = std::fmin(b.left, p.x);
    b.top = std::fmin(b.top, p.y);
    b.right = std::fmax(b.right, p.x);
    b.bottom = std::fmax(b.bottom, p.y);
  }
  placed.bounds = b;
}

void scan_convert(const Path& outline, bool even_odd, const Matrix& m, uint32_t n,
                  std::span<uint8_t> mask) {
  // The whole-pixel part of the translation is set aside and added back when copying, so
  // rasterizing happens near the origin with only the fraction kept: 100.25 splits into 100 and
  // 0.25, and -0.25 into -1 and 0.75.
  const float fe = std::floor(m.e), ff = std::floor(m.f);
  const Matrix t{m.a, m.b, m.c, m.d, m.e - fe, m.f - ff};
  const Bounds& b = outline.bounds;
  const Point corners[4] = {
      {b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  float minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY;
  for (const Point& c : corners) {
    const float x = t.a * c.x + t.c * c.y + t.e, y = t.b * c.x + t.d * c.y + t.f;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    minx = std::fmin(minx, x);
    miny = std::fmin(miny, y);
    maxx = std::fmax(maxx, x);
    maxy = std::fmax(maxy, y);
  }
  const float nf = static_cast<float>(n);
  // Skips outlines whose bounds lie more than two pixels outside the mask.
  if (nf + 2 < fe + minx || nf + 2 < ff + miny || fe + maxx < -2 || ff + maxy < -2) return;
  const float fx = std::floor(minx), fy = std::floor(miny);
  const float ext_x = std::ceil(maxx) - fx, ext_y = std::ceil(maxy) - fy;
  if (!std::isfinite(ext_x) || !std::isfinite(ext_y) || ext_x < 0 || ext_y < 0) return;
  // The two extra pixels leave a one-pixel border on each side. For x from 3.25 to 7.5, fx is 3,
  // ext_x is 5 and W is 7; the shift of 1 - fx = -2 puts the outline at 1.25 to 5.5, and x0 below
  // undoes that shift.
  const int64_t W = base::saturating_add(base::saturating_cast<int32_t>(ext_x), int32_t{2});
  const int64_t H = base::saturating_add(base::saturating_cast<int32_t>(ext_y), int32_t{2});
  // A side may be four times the mask but stays between 256 and 2048: n = 32 allows 256, n = 100
  // allows 400. The area is capped separately, and an outline over either limit draws nothing.
  const int64_t limit = std::min<int64_t>(std::max<int64_t>(4 * int64_t{n}, 256), 2048);
  if (W > limit || H > limit || W * H > 1048576) return;

  Scratch& scratch = thread_scratch();
  place_outline(outline, t, Matrix{1, 0, 0, 1, 1 - fx, 1 - fy}, scratch.placed);
  // Finite bounds don't prove that each point stays finite once transformed.
  if (!path_finite(scratch.placed)) return;
  std::vector<uint8_t>& priv = scratch.coverage;
  priv.resize(static_cast<size_t>(W * H));
  analytic_coverage::rasterize_path(scratch.placed,
                                    even_odd ? FillRule::EvenOdd : FillRule::NonZero,
                                    static_cast<uint32_t>(W), static_cast<int32_t>(H), priv);
  const int64_t x0 = base::saturating_cast<int32_t>(std::trunc(fe + fx - 1));
  const int64_t y0 = base::saturating_cast<int32_t>(std::trunc(ff + fy - 1));
  for (int64_t r = 0; r < H; ++r) {
    const int64_t Y = y0 + r;
    if (Y < 0 || Y >= n) continue;
    for (int64_t c = 0; c < W; ++c) {
      const int64_t X = x0 + c;
      if (X < 0 || X >= n) continue;
      // Copies instead of blending, so the mask must be cleared beforehand, as fill_path_area
      // does.
      mask[static_cast<size_t>(Y * n + X)] = priv[static_cast<size_t>(r * W + c)];
    }
  }
}

}  // namespace

std::vector<PathSegment> shape_segments(const DrawShape& shape) {
  if (const auto* p = std::get_if<ShapePath>(&shape)) return p->segments;
  std::vector<PathSegment> s;
  const float w = kQuarterWeight;
  if (const auto* e = std::get_if<ShapeEllipse>(&shape)) {
    // Starts at the right and runs through the same points in the same order as build_outline, so
    // that both forms describe one contour with one direction. The round rectangle below matches
    // it in the same way.
    s.push_back(PathSegment::move_to(e->cx + e->rx, e->cy));
    s.push_back(PathSegment::conic_to(w, e->cx + e->rx, e->cy + e->ry, e->cx, e->cy + e->ry));
    s.push_back(PathSegment::conic_to(w, e->cx - e->rx, e->cy + e->ry, e->cx - e->rx, e->cy));
    s.push_back(PathSegment::conic_to(w, e->cx - e->rx, e->cy - e->ry, e->cx, e->cy - e->ry));
    s.push_back(PathSegment::conic_to(w, e->cx + e->rx, e->cy - e->ry, e->cx + e->rx, e->cy));
    s.push_back(PathSegment::close());
    return s;
  }
  const auto& r = std::get<ShapeRoundRect>(shape);
  const float rr = std::fmin(std::fmin(r.radius, (r.x1 - r.x0) / 2), (r.y1 - r.y0) / 2);
  if (!(rr > 0)) {
    s = {PathSegment::move_to(r.x0, r.y0), PathSegment::line_to(r.x1, r.y0),
         PathSegment::line_to(r.x1, r.y1), PathSegment::line_to(r.x0, r.y1), PathSegment::close()};
    return s;
  }
  s = {PathSegment::move_to(r.x0 + rr, r.y0),
       PathSegment::line_to(r.x1 - rr, r.y0),
       PathSegment::conic_to(w, r.x1, r.y0, r.x1, r.y0 + rr),
       PathSegment::line_to(r.x1, r.y1 - rr),
       PathSegment::conic_to(w, r.x1, r.y1, r.x1 - rr, r.y1),
       PathSegment::line_to(r.x0 + rr, r.y1),
       PathSegment::conic_to(w, r.x0, r.y1, r.x0, r.y1 - rr),
       PathSegment::line_to(r.x0, r.y0 + rr),
       PathSegment::conic_to(w, r.x0, r.y0, r.x0 + rr, r.y0),
       PathSegment::close()};
  return s;
}

void fill_path_area(const DrawShape& shape, const StrokeStyle* stroke, bool even_odd,
                    const Matrix& m, float ox, float oy, uint32_t n, std::span<uint8_t> mask) {
  // Cleared before any test, so each early return leaves an empty mask.
  std::fill(mask.begin(), mask.end(), 0);
  if (!m.within(4096, 65536)) return;
  const float scale = resolution_scale(m);
  if (scale > 256) return;
  // A quarter of a pixel expressed in the shape's own units: at scale 2 it is 0.125.
  // resolution_scale returns a positive finite value, so the division is sound.
  std::optional<Path> outline = build_outline(shape, 0.25f / scale);
  if (!outline) return;
  if (stroke != nullptr) {
    // Stroking happens in shape units, before m is applied, so the matrix also scales or skews the
    // stroke.
    outline = stroke_path(*outline, *stroke, scale);
    if (!outline) return;
  }
  const bool unstroked_ellipse = stroke == nullptr && std::holds_alternative<ShapeEllipse>(shape);
  const std::vector<PathSegment> segments =
      unstroked_ellipse ? shape_segments(shape) : collect_path_segments(*outline);
  const auto [convex, direction] = is_convex_polygon(segments);
  // A convex outline with no direction goes on to scan conversion. One with a direction ends in
  // this branch, and the mask stays empty if no mesh results.
  if (convex && direction != 0) {
    const std::optional<CurveMesh> mesh =
        convex::build_curve_mesh(segments, m.translated(ox, oy), direction);
    if (mesh) convex::raster::cover_curve_mesh(*mesh, {ox, oy}, n, mask);
    return;
  }
  // The even-odd rule counts only for plain fills; in a stroke's outline, overlapping parts would
  // cancel out under it.
  scan_convert(*outline, stroke == nullptr && even_odd, m, n, mask);
}

}  // namespace tarn::icon
