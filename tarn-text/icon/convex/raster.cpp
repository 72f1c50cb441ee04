/*
 * Rasterises three kinds of coverage mesh through one shared path: setup snaps and orients a
 * triangle, scan_triangle visits the pixels it owns, and a per-mesh callback turns interpolated
 * attributes into a coverage. merge blends that into a float image, which write_out converts to
 * bytes after the last triangle. Curve coverage divides an implicit function by its gradient
 * length, approximating the distance to the curve in pixels.
 */
#include "tarn-text/icon/convex/raster.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "base/fatal.h"

namespace tarn::icon::convex {
namespace {

struct Fixed {
  int64_t x, y;
};

// Coordinates beyond 32768 pixels from the origin, or not finite, yield nothing, and setup then
// drops the whole triangle. The limit keeps fixed values within 2^23; 1.5 becomes 384.
std::optional<Fixed> to_fixed(Point p, Point origin) {
  const float x = p.x - origin.x, y = p.y - origin.y;
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 32768 || std::fabs(y) > 32768) {
    return std::nullopt;
  }
  return Fixed{std::llround(static_cast<double>(x) * 256.0),
               std::llround(static_cast<double>(y) * 256.0)};
}

// One triangle after orientation: V0, V1, V2 in the order whose edge
// functions are positive inside, with the source vertex indices.
struct Triangle {
  Fixed v[3];
  uint64_t index[3];
  double area;  // |A|
};

// Cross product of PQ with the vector from P to p: zero on the line, and its sign tells the side.
// Integer arithmetic makes the zero case exact, which owns depends on.
int64_t edge_fn(Fixed p, Fixed P, Fixed Q) {
  return (p.y - P.y) * (Q.x - P.x) - (p.x - P.x) * (Q.y - P.y);
}

// A centre exactly on an edge belongs to the triangle that walks the edge towards smaller y, or
// towards larger x when it is level. Neighbours walk a shared edge in opposite directions, so just
// one of them takes the pixel. Otherwise merge would blend it twice and leave a visible seam.
bool owns(int64_t e, Fixed P, Fixed Q) {
  return e > 0 || (e == 0 && (Q.y < P.y || (Q.y == P.y && Q.x > P.x)));
}

// Calls visit(col, row, w0, w1, w2) for each pixel centre the triangle owns.
template <class Visit>
void scan_triangle(const Triangle& t, uint32_t size, Visit&& visit) {
  const int64_t minx = std::min({t.v[0].x, t.v[1].x, t.v[2].x});
  const int64_t maxx = std::max({t.v[0].x, t.v[1].x, t.v[2].x});
  const int64_t miny = std::min({t.v[0].y, t.v[1].y, t.v[2].y});
  const int64_t maxy = std::max({t.v[0].y, t.v[1].y, t.v[2].y});
  const int64_t last = static_cast<int64_t>(size) - 1;
  // The shift floors to a pixel, and the extra one on the far side is only slack, since owns
  // decides. Clamping to the image keeps the index in merge in range, and size 0 makes last −1, so
  // nothing is visited.
  const int64_t c0 = std::max<int64_t>(minx >> 8, 0), c1 = std::min<int64_t>((maxx >> 8) + 1, last);
  const int64_t r0 = std::max<int64_t>(miny >> 8, 0), r1 = std::min<int64_t>((maxy >> 8) + 1, last);
  const Fixed &V0 = t.v[0], &V1 = t.v[1], &V2 = t.v[2];
  for (int64_t row = r0; row <= r1; ++row) {
    for (int64_t col = c0; col <= c1; ++col) {
      const Fixed p{col * 256 + 128, row * 256 + 128};
      const int64_t e02 = edge_fn(p, V0, V2), e21 = edge_fn(p, V2, V1), e10 = edge_fn(p, V1, V0);
      if (!owns(e02, V0, V2) || !owns(e21, V2, V1) || !owns(e10, V1, V0)) continue;
      // Each weight uses the edge opposite its vertex: e21 belongs to V0, e02 to V1 and e10 to V2.
      // They sum to 1 because the three edge functions add up to t.area.
      visit(col, row, static_cast<double>(e21) / t.area, static_cast<double>(e02) / t.area,
            static_cast<double>(e10) / t.area);
    }
  }
}

// An index past the points is fatal, whereas an unusable position or a triangle with no area after
// snapping just yields nothing, and callers move on to the next.
std::optional<Triangle> setup(const std::vector<Point>& pts, const uint64_t* idx, Point origin) {
  Triangle t;
  for (int k = 0; k < 3; ++k) {
    if (idx[k] >= pts.size()) base::fatal("mesh index out of range");
    auto f = to_fixed(pts[idx[k]], origin);
    if (!f) return std::nullopt;
    t.v[k] = *f;
    t.index[k] = idx[k];
  }
  // Positions are within 2^23 in 24.8 fixed point, so the products fit
  // 64 bits exactly.
  const int64_t A =
      (t.v[1].x - t.v[0].x) * (t.v[2].y - t.v[0].y) - (t.v[1].y - t.v[0].y) * (t.v[2].x - t.v[0].x);
  if (A == 0) return std::nullopt;
  // Swapping two vertices reverses the winding, so meshes may mix both directions. The indices
  // swap along with the positions so that attributes stay with their vertices.
  if (A > 0) {
    std::swap(t.v[0], t.v[1]);
    std::swap(t.index[0], t.index[1]);
  }
  // |A| is twice the geometric area, the same scale as the edge functions, so their quotients are
  // true barycentric weights.
  t.area = static_cast<double>(A > 0 ? A : -A);
  return t;
}

std::vector<float> new_image(uint32_t size) {
  // Widened before multiplying, so the product can't wrap and slip under the limit.
  const uint64_t count = static_cast<uint64_t>(size) * size;
  if (count > (uint64_t{1} << 40)) base::fatal("mesh image too large");
  return std::vector<float>(static_cast<size_t>(count), 0.0f);
}

// Writes only as many pixels as both buffers hold. fmax returns its other argument for NaN, so a
// NaN pixel ends up 0, and 0.5 rounds to 128.
void write_out(const std::vector<float>& image, std::span<uint8_t> out) {
  const size_t count = std::min(image.size(), out.size());
  for (size_t i = 0; i < count; ++i) {
    const float c = std::fmin(std::fmax(image[i], 0.0f), 1.0f);
    out[i] = static_cast<uint8_t>(std::round(c * 255.0f));
  }
}

// Overlapping triangles combine as 1 − (1 − a)(1 − b), so 0.5 over 0.5 gives 0.75. The result
// stays within 0 to 1 as long as callers clamp w, and doesn't depend on triangle order beyond
// rounding.
void merge(std::vector<float>& image, uint32_t size, int64_t col, int64_t row, float w) {
  float& px = image[static_cast<size_t>(row * size + col)];
  px = (1 - w) * px + w;
}

struct Gradient {
  double x = 0, y = 0;
};

// Gradient of the linear function with values f at the three vertices,
// positions rounded to 1/256 pixel as the inside test sees them.
Gradient gradient(const Triangle& t, const double f[3]) {
  // Solves the two edge differences of f by Cramer's rule in pixel units, so dividing a function
  // value by this gradient gives pixels.
  const double x0 = t.v[0].x / 256.0, y0 = t.v[0].y / 256.0;
  const double x1 = t.v[1].x / 256.0, y1 = t.v[1].y / 256.0;
  const double x2 = t.v[2].x / 256.0, y2 = t.v[2].y / 256.0;
  const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  if (det == 0) return {};
  return {((f[1] - f[0]) * (y2 - y0) - (f[2] - f[0]) * (y1 - y0)) / det,
          ((f[2] - f[0]) * (x1 - x0) - (f[1] - f[0]) * (x2 - x0)) / det};
}

}  // namespace

namespace raster {

void cover_alpha_mesh(const StrokeMesh& mesh, Point origin, uint32_t size, std::span<uint8_t> out) {
  std::vector<float> image = new_image(size);
  // Leftover indices that don't complete a triple are ignored.
  for (size_t i = 0; i + 3 <= mesh.indices.size(); i += 3) {
    auto t = setup(mesh.points, mesh.indices.data() + i, origin);
    if (!t) continue;
    const double c[3] = {mesh.coverages[t->index[0]], mesh.coverages[t->index[1]],
                         mesh.coverages[t->index[2]]};
    scan_triangle(*t, size, [&](int64_t col, int64_t row, double w0, double w1, double w2) {
      const double v = c[0] * w0 + c[1] * w1 + c[2] * w2;
      merge(image, size, col, row, std::fmin(std::fmax(static_cast<float>(v), 0.0f), 1.0f));
    });
  }
  write_out(image, out);
}

void cover_curve_mesh(const CurveMesh& mesh, Point origin, uint32_t size, std::span<uint8_t> out) {
  std::vector<float> image = new_image(size);
  std::vector<Point> pts;
  pts.reserve(mesh.vertices.size());
  for (const CurveVertex& v : mesh.vertices)
    pts.push_back({v.x, v.y});
  for (size_t i = 0; i + 3 <= mesh.indices.size(); i += 3) {
    auto t = setup(pts, mesh.indices.data() + i, origin);
    if (!t) continue;
    const CurveVertex* v[3] = {&mesh.vertices[t->index[0]], &mesh.vertices[t->index[1]],
                               &mesh.vertices[t->index[2]]};
    const double us[3] = {v[0]->u, v[1]->u, v[2]->u};
    const double vs[3] = {v[0]->v, v[1]->v, v[2]->v};
    // u and v are linear over the triangle, so their gradients are computed once here and reused
    // at each pixel.
    const Gradient gu = gradient(*t, us), gv = gradient(*t, vs);
    scan_triangle(*t, size, [&](int64_t col, int64_t row, double w0, double w1, double w2) {
      const double d0 = v[0]->d0 * w0 + v[1]->d0 * w1 + v[2]->d0 * w2;
      const double d1 = v[0]->d1 * w0 + v[1]->d1 * w1 + v[2]->d1 * w2;
      const float f0 = static_cast<float>(d0), f1 = static_cast<float>(d1);
      float w;
      // Where both interpolated distances are positive, coverage is the smaller one plus a half,
      // capped at 1, so 0.2 gives 0.7. Otherwise the curve function decides.
      if (f0 > 0 && f1 > 0) {
        w = std::fmin(std::fmin(f0, f1) + 0.5f, 1.0f);
      } else {
        const float u = static_cast<float>(us[0] * w0 + us[1] * w1 + us[2] * w2);
        const float vv = static_cast<float>(vs[0] * w0 + vs[1] * w1 + vs[2] * w2);
        // Chain rule for the gradient of u² − v.
        const double gx = 2 * u * gu.x - gv.x, gy = 2 * u * gu.y - gv.y;
        const float g = static_cast<float>(std::hypot(gx, gy));
        // Gives 0.5 on the curve and falls to 0 half a pixel out, on the side where u² exceeds v;
        // a distance of 0.25 gives 0.25. The floor on g avoids dividing by zero.
        w = 0.5f - (u * u - vv) / std::fmax(g, 0.000001f);
        w = std::fmin(std::fmax(w, 0.0f), 1.0f);
      }
      merge(image, size, col, row, w);
    });
  }
  write_out(image, out);
}

}  // namespace raster

namespace hair {

// points and attrs must run parallel, since the same indices read both.
void cover_hairline_mesh(const HairlineMesh& mesh, Point origin, uint32_t size,
                         std::span<uint8_t> out, float coverage_scale) {
  std::vector<float> image = new_image(size);
  for (size_t i = 0; i + 3 <= mesh.indices.size(); i += 3) {
    auto t = setup(mesh.points, mesh.indices.data() + i, origin);
    if (!t) continue;
    const HairlineAttr* a[3] = {&mesh.attrs[t->index[0]], &mesh.attrs[t->index[1]],
                                &mesh.attrs[t->index[2]]};
    // Only the first vertex's kind is read, so a triangle must not mix kinds. hairline_mesh
    // ensures this by giving each piece its own vertices.
    const uint8_t kind = a[0]->kind;
    const double A[3] = {a[0]->a, a[1]->a, a[2]->a};
    const double B[3] = {a[0]->b, a[1]->b, a[2]->b};
    const double C[3] = {a[0]->c, a[1]->c, a[2]->c};
    const Gradient ga = gradient(*t, A), gb = gradient(*t, B), gc = gradient(*t, C);
    scan_triangle(*t, size, [&](int64_t col, int64_t row, double w0, double w1, double w2) {
      const double x = A[0] * w0 + A[1] * w1 + A[2] * w2;
      const double y = B[0] * w0 + B[1] * w1 + B[2] * w2;
      const double z = C[0] * w0 + C[1] * w1 + C[2] * w2;
      double w = 0;
      if (kind == 0) {
        // The vertex coverage already includes the stroke's alpha, so coverage_scale isn't applied
        // here.
        w = x;
      } else {
        double f, gx, gy;
        if (kind == 1) {
          f = x * x - y;
          gx = 2 * x * ga.x - gb.x;
          gy = 2 * x * ga.y - gb.y;
        } else {
          f = x * x - y * z;
          // Product rule for x² − y·z, where y and z both vary across the triangle.
          gx = 2 * x * ga.x - z * gb.x - y * gc.x;
          gy = 2 * x * ga.y - z * gb.y - y * gc.y;
        }
        const double g = std::hypot(gx, gy);
        // Coverage is full on the curve and fades to nothing one pixel away on either side, then
        // is scaled: a distance of 0.25 at scale 0.5 gives 0.375. A zero gradient offers no
        // distance, so the pixel gets 0.
        w = g == 0 ? 0 : std::fmax(1 - std::fabs(f) / g, 0.0) * coverage_scale;
      }
      merge(image, size, col, row, std::fmin(std::fmax(static_cast<float>(w), 0.0f), 1.0f));
    });
  }
  write_out(image, out);
}

}  // namespace hair
}  // namespace tarn::icon::convex
