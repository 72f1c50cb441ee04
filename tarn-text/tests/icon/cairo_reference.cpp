/*
 * Draws a path with cairo to get a reference mask and measures how far another mask is from it.
 * Fill and stroke share one course: create an A8 surface, replay the path's verbs into a cairo
 * context, paint, destroy the context, then copy the pixels out and release the surface. A
 * separate helper builds such a path from SVG path text, with a scale and a shift.
 */
#include "tarn-text/tests/icon/cairo_reference.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tarn-text/icon/svg_path.h"

namespace tarn::icon::testing {
namespace {

// The verbs carry no data of their own: pi and wi walk the point and weight arrays, so a case that
// advances by the wrong amount shifts all that follows. current holds the last end point, which
// the quad and conic cases need as their start.
void add_path(cairo_t* cr, const Path& path) {
  size_t pi = 0, wi = 0;
  Point current{};
  for (Verb v : path.verbs) {
    const Point* p = path.points.data() + pi;
    switch (v) {
      case Verb::Move:
        cairo_move_to(cr, p[0].x, p[0].y);
        current = p[0];
        pi += 1;
        break;
      case Verb::Line:
        cairo_line_to(cr, p[0].x, p[0].y);
        current = p[0];
        pi += 1;
        break;
      case Verb::Quad: {
        // cairo has no quadratic curve, so the quad is raised to an equal cubic, with controls two
        // thirds of the way from the ends to the control point. From (0, 0) by (3, 3) to (6, 0)
        // they are (2, 2) and (4, 2).
        const double c1x = current.x + 2.0 / 3.0 * (p[0].x - current.x);
        const double c1y = current.y + 2.0 / 3.0 * (p[0].y - current.y);
        const double c2x = p[1].x + 2.0 / 3.0 * (p[0].x - p[1].x);
        const double c2y = p[1].y + 2.0 / 3.0 * (p[0].y - p[1].y);
        cairo_curve_to(cr, c1x, c1y, c2x, c2y, p[1].x, p[1].y);
        current = p[1];
        pi += 2;
        break;
      }
      case Verb::Cubic:
        cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        current = p[2];
        pi += 3;
        break;
      case Verb::Conic: {
        // Finely subdivided so that cairo's curve is the conic itself.
        const std::vector<Point> q =
            conic_to_quads(current, p[0], p[1], path.weights[wi++], 0.001f);
        // The quads come as pairs of control and end point; each starts where the one before it
        // ended.
        for (size_t i = 0; i + 1 < q.size(); i += 2) {
          const double c1x = current.x + 2.0 / 3.0 * (q[i].x - current.x);
          const double c1y = current.y + 2.0 / 3.0 * (q[i].y - current.y);
          const double c2x = q[i + 1].x + 2.0 / 3.0 * (q[i].x - q[i + 1].x);
          const double c2y = q[i + 1].y + 2.0 / 3.0 * (q[i].y - q[i + 1].y);
          cairo_curve_to(cr, c1x, c1y, c2x, c2y, q[i + 1].x, q[i + 1].y);
          current = q[i + 1];
        }
        current = p[1];
        pi += 2;
        break;
      }
      case Verb::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

std::vector<uint8_t> read_surface(cairo_surface_t* surface, int width, int height) {
  // cairo may hold back drawing, so the surface is flushed before its bytes are read.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<uint8_t> out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Rows are copied one by one, as cairo may pad a row so that the stride exceeds the width.
    std::memcpy(out.data() + static_cast<size_t>(y) * width, data + y * stride, width);
  }
  // This function takes over the caller's surface. The pixels belong to it, so it goes only after
  // the copy.
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace

std::vector<uint8_t> cairo_fill(const Path& path, bool even_odd, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  add_path(cr, path);
  cairo_set_fill_rule(cr, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  // The function being defined hides cairo's global one of the same name; argument-dependent
  // lookup on cr finds the library's. The same holds for the stroke call further down.
  cairo_fill(cr);
  cairo_destroy(cr);
  return read_surface(surface, width, height);
}

std::vector<uint8_t> cairo_stroke(const Path& path, const StrokeStyle& style, int width,
                                  int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  add_path(cr, path);
  cairo_set_line_width(cr, style.width);
  cairo_set_miter_limit(cr, style.miter_limit);
  cairo_set_line_cap(cr, style.cap == LineCap::Square  ? CAIRO_LINE_CAP_SQUARE
                         : style.cap == LineCap::Round ? CAIRO_LINE_CAP_ROUND
                                                       : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, style.join == LineJoin::Bevel   ? CAIRO_LINE_JOIN_BEVEL
                          : style.join == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND
                                                          : CAIRO_LINE_JOIN_MITER);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return read_surface(surface, width, height);
}

MaskDiff compare_masks(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  MaskDiff d;
  double sum = 0, total_a = 0, total_b = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int diff = std::abs(int{a[i]} - int{b[i]});
    d.max = std::max(d.max, diff);
    sum += diff;
    total_a += a[i];
    total_b += b[i];
  }
  d.mean = a.empty() ? 0 : sum / static_cast<double>(a.size());
  // With an empty b the ratio would divide by zero: two empty masks count as equal, 1.0, and
  // coverage in a alone gives 2.0.
  d.area_ratio = total_b > 0 ? total_a / total_b : (total_a > 0 ? 2.0 : 1.0);
  return d;
}

Path path_from_data(const char* d, float scale, float dx, float dy) {
  PathBuilder builder(0.25f / scale, true);
  for (const PathSegment& s : parse_icon_path_attr(d)) {
    // Scales first, then shifts: 3 at scale 2 and shift 1 becomes 7. i is the index of the x
    // value, so conic points start at 1, after the weight, which is passed on unscaled.
    auto P = [&](int i) { return Point{s.v[i] * scale + dx, s.v[i + 1] * scale + dy}; };
    switch (s.tag) {
      case PathSegment::Tag::MoveTo:
        builder.move_to(P(0));
        break;
      case PathSegment::Tag::LineTo:
        builder.line_to(P(0));
        break;
      case PathSegment::Tag::QuadTo:
        builder.quad_to(P(0), P(2));
        break;
      case PathSegment::Tag::CubicTo:
        builder.cubic_to(P(0), P(2), P(4));
        break;
      case PathSegment::Tag::ConicTo:
        builder.conic_to(P(1), P(3), s.v[0]);
        break;
      case PathSegment::Tag::Close:
        builder.close();
        break;
    }
  }
  // If the builder yields no path, the caller gets an empty one.
  return builder.finish().value_or(Path{});
}

}  // namespace tarn::icon::testing
