/*
 * Compares the icon shape drawing with cairo and pins the values of its parts. A shape, a matrix
 * and an optional stroke are classified into a route, and drawing by that route yields a coverage
 * mask; the reference comes from cairo, given the same outline in device pixels. Hairlines get a
 * looser test of their own. The remaining tests cover compositing, the borders between routes,
 * analytic coverage, the mesh rasteriser and the stroke tessellator with small numbers that can be
 * checked by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tarn-text/icon/area.h"
#include "tarn-text/icon/convex/raster.h"
#include "tarn-text/icon/convex/tess.h"
#include "tarn-text/icon/draw.h"
#include "tarn-text/tests/icon/cairo_reference.h"

namespace tarn::icon {
namespace {

using testing::cairo_fill;
using testing::cairo_stroke;
using testing::compare_masks;

// Builds the outline in icon units and only then maps it to pixels, so the reference is drawn
// without a matrix. value() throws if the builder yields no path, which fails the test.
Path device_path(const DrawShape& shape, const Matrix& m) {
  PathBuilder b(0.01f, true);
  b.add_segments(shape_segments(shape));
  return transform_path(b.finish().value(), m);
}

DrawShape path_shape(const char* d) {
  return ShapePath{parse_icon_path_attr(d)};
}

enum class Route { Hairline, Box, BoxStroke, SegmentQuad, RoundBox, Tessellate, General };

// Turns the variant's active alternative into an enum value that a table can hold. std::visit
// needs an overload for each alternative, so a new one must be added here before the test
// compiles.
struct RouteOf {
  Route operator()(const area::Hairline&) const { return Route::Hairline; }
  Route operator()(const area::Box&) const { return Route::Box; }
  Route operator()(const area::BoxStroke&) const { return Route::BoxStroke; }
  Route operator()(const area::SegmentQuad&) const { return Route::SegmentQuad; }
  Route operator()(const area::RoundBox&) const { return Route::RoundBox; }
  Route operator()(const area::Tessellate&) const { return Route::Tessellate; }
  Route operator()(const area::General&) const { return Route::General; }
};

// The rows are filled by position, so the order of the fields matters. An empty stroke means the
// shape is filled, and size is the side of the square mask in pixels.
struct ShapeCase {
  const char* name;
  DrawShape shape;
  Matrix m;
  std::optional<StrokeStyle> stroke;
  bool even_odd;
  Route route;
  int size;
};

// Every drawing route against cairo's rendering of the same outline. The
// routes sample pixel centres (analytic, meshes) or snap edge ends to
// quarter pixels (scan conversion); a pixel may differ by up to 72 levels,
// the mean by at most 6 and the total coverage by 6 percent. Hairlines draw
// a one-pixel band at the stroke's strength instead of a thin outline, so
// only their total coverage is compared, within 35 percent.
TEST(ShapeDrawing, MatchesCairoOnEveryRoute) {
  const Matrix one{1, 0, 0, 1, 0, 0};
  const Matrix two{2, 0, 0, 2, 0, 0};
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  // Scales by 2, turns by 0.5 radians, then shifts by (16, 4). The shift keeps the rotated rect
  // inside the 32 pixel mask: its corner (10, 2) lands at about x = 31.6.
  const Matrix rotated{2 * c, 2 * s, -2 * s, 2 * c, 16, 4};
  // The two miter rows differ only in the angle of the tip. Miter length over stroke width is 1 /
  // sin(half the angle): the narrow tip gives about 6.1, above the limit 4, the wide one about
  // 2.1. The two star rows share an outline and differ only in the fill rule.
  const ShapeCase cases[] = {
      {"box", path_shape("M2 3H12V13H2Z"), one, std::nullopt, false, Route::Box, 16},
      {"fractional box", ShapeRoundRect{0, 2.3f, 3.6f, 12.2f, 13.5f}, one, std::nullopt, false,
       Route::Box, 16},
      {"box stroke", ShapeRoundRect{0, 3, 3, 13, 13}, one,
       StrokeStyle{2, 4, LineCap::Butt, LineJoin::Miter}, false, Route::BoxStroke, 16},
      {"circle", ShapeEllipse{8, 8, 6, 6}, one, std::nullopt, false, Route::RoundBox, 16},
      {"ring", ShapeEllipse{16, 16, 10, 10}, one, StrokeStyle{3, 4, LineCap::Butt, LineJoin::Miter},
       false, Route::RoundBox, 32},
      {"round rect", ShapeRoundRect{3, 2, 4, 14, 12}, two, std::nullopt, false, Route::RoundBox,
       32},
      {"thick segment", path_shape("M3 4L13 11"), one,
       StrokeStyle{2, 4, LineCap::Butt, LineJoin::Miter}, false, Route::SegmentQuad, 16},
      {"convex stroke", path_shape("M3 3L13 4L12 13L4 12Z"), two,
       StrokeStyle{3, 4, LineCap::Butt, LineJoin::Miter}, false, Route::Tessellate, 32},
      {"bevel stroke", path_shape("M3 3L13 4L12 13L4 12Z"), two,
       StrokeStyle{3, 4, LineCap::Butt, LineJoin::Bevel}, false, Route::Tessellate, 32},
      {"ellipse", ShapeEllipse{8, 8, 6, 3}, two, std::nullopt, false, Route::General, 32},
      {"rotated rect", ShapeRoundRect{0, 2, 2, 10, 8}, rotated, std::nullopt, false, Route::General,
       32},
      {"concave", path_shape("M2 8 8 2 14 8H10V14H6V8Z"), two, std::nullopt, false, Route::General,
       32},
      {"star non-zero", path_shape("M8 1 10 15 1 5H15L6 15Z"), two, std::nullopt, false,
       Route::General, 32},
      {"star even-odd", path_shape("M8 1 10 15 1 5H15L6 15Z"), two, std::nullopt, true,
       Route::General, 32},
      {"arc", path_shape("M2 12A6 6 0 0 1 14 12Z"), two, std::nullopt, false, Route::General, 32},
      {"round-join stroke", path_shape("M3 12 8 3 13 12"), two,
       StrokeStyle{1.5f, 4, LineCap::Round, LineJoin::Round}, false, Route::General, 32},
      // A miter longer than stroke-miterlimit is beveled, one within keeps its point.
      {"miter past the limit", path_shape("M6 14 8 2 10 14"), two,
       StrokeStyle{1.5f, 4, LineCap::Butt, LineJoin::Miter}, false, Route::General, 32},
      {"miter within the limit", path_shape("M3 12 8 3 13 12"), two,
       StrokeStyle{1.5f, 4, LineCap::Butt, LineJoin::Miter}, false, Route::General, 32},
      {"cubic stroke", path_shape("M2 8C2 2 14 2 14 8S2 14 2 8"), two,
       StrokeStyle{2, 4, LineCap::Butt, LineJoin::Miter}, false, Route::General, 32},
  };
  for (const ShapeCase& sc : cases) {
    SCOPED_TRACE(sc.name);
    const StrokeStyle* stroke = sc.stroke ? &*sc.stroke : nullptr;
    // Checked apart from the pixels, since another route could draw a mask that is also close
    // enough.
    EXPECT_EQ(std::visit(RouteOf{}, classify_area(sc.shape, sc.m, stroke)), sc.route);
    const size_t n = static_cast<size_t>(sc.size) * sc.size;
    // Both buffers start at zero; at opacity 1 the target then ends up holding the plain coverage
    // of the shape.
    std::vector<uint8_t> scratch(n), target(n);
    draw_shape(sc.shape, sc.m, 0, 0, sc.size, stroke, sc.even_odd, 1.0f, scratch, target);
    const Path device = device_path(sc.shape, sc.m);
    std::vector<uint8_t> ref;
    if (stroke != nullptr) {
      StrokeStyle device_style = *stroke;
      // The outline is already in pixels, so the width has to be scaled as well. hypot(a, b) is
      // the length of the mapped x unit, which serves for all directions only because these
      // matrices scale evenly: 1.5 becomes 3 at scale 2.
      device_style.width *= std::hypot(sc.m.a, sc.m.b);
      ref = cairo_stroke(device, device_style, sc.size, sc.size);
    } else {
      ref = cairo_fill(device, sc.even_odd, sc.size, sc.size);
    }
    // The target goes first, so an area ratio above 1 means more coverage than cairo's.
    const auto diff = compare_masks(target, ref);
    EXPECT_LE(diff.max, 72);
    EXPECT_LE(diff.mean, 6.0);
    EXPECT_NEAR(diff.area_ratio, 1.0, 0.06);
  }
}

TEST(ShapeDrawing, HairlinesKeepTheirTotalCoverage) {
  const Matrix two{2, 0, 0, 2, 0, 0};
  // The widths are in icon units; doubled by the matrix they are 0.8 to 1.0 pixels, thin enough
  // for the hairline route.
  const struct {
    const char* name;
    const char* d;
    float width;
  } cases[] = {
      {"line", "M2 3L14 12", 0.4f},
      {"polyline", "M2 14L8 2L14 14", 0.4f},
      {"curve", "M2 8C2 2 14 2 14 8", 0.5f},
      {"arc", "M3 8A5 5 0 0 1 13 8", 0.45f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DrawShape shape = path_shape(c.d);
    const StrokeStyle stroke{c.width, 4, LineCap::Butt, LineJoin::Miter};
    // The wide tolerance below is meant for hairlines alone, so the route is confirmed first.
    EXPECT_TRUE(std::holds_alternative<area::Hairline>(classify_area(shape, two, &stroke)));
    std::vector<uint8_t> scratch(32 * 32), target(32 * 32);
    draw_shape(shape, two, 0, 0, 32, &stroke, false, 1.0f, scratch, target);
    StrokeStyle device = stroke;
    // Must equal the scale of the matrix above.
    device.width *= 2;
    const auto ref = cairo_stroke(device_path(shape, two), device, 32, 32);
    EXPECT_NEAR(compare_masks(target, ref).area_ratio, 1.0, 0.35);
  }
}

TEST(ShapeDrawing, Compositing) {
  // Source-over at half opacity. 100 becomes 178: 127.5 from the source plus 50 kept, rounded up.
  // Zero coverage leaves 77 alone. The last value is 127.5 + 4.5 = 132 when summed exactly, but
  // 133 is expected, as when both parts are rounded up before they are added.
  std::vector<uint8_t> scratch{255, 255, 0, 255}, target{100, 0, 77, 9};
  composite_coverage(scratch, 0.5f, target);
  EXPECT_EQ(target, (std::vector<uint8_t>{178, 128, 77, 133}));
  std::vector<uint8_t> full{255, 255}, shorter{3};
  // With buffers of unequal length, compositing stops at the end of the shorter one.
  composite_coverage(full, 1.0f, shorter);
  EXPECT_EQ(shorter, std::vector<uint8_t>{255});
  // Zero opacity or an oversized translation leaves the target unchanged.
  std::vector<uint8_t> s(256), t(256, 9);
  draw_shape(ShapeEllipse{8, 8, 6, 6}, {1, 0, 0, 1, 0, 0}, 0, 0, 16, nullptr, false, 0.0f, s, t);
  draw_shape(ShapeEllipse{8, 8, 6, 6}, {1, 0, 0, 1, 70000, 0}, 0, 0, 16, nullptr, false, 1.0f, s,
             t);
  EXPECT_EQ(t, std::vector<uint8_t>(256, 9));
}

TEST(ShapeClassification, Cases) {
  const Matrix one{1, 0, 0, 1, 0, 0};
  const Matrix stretched{2, 0, 0, 1, 0, 0};
  const DrawShape rect = ShapeRoundRect{0, 2, 2, 10, 8};
  // Under uneven scaling a round rect takes the general route even with radius 0, while the same
  // kind of rectangle given as a path still maps to a box.
  EXPECT_TRUE(std::holds_alternative<area::General>(classify_area(rect, stretched, nullptr)));
  EXPECT_TRUE(std::holds_alternative<area::Box>(
      classify_area(path_shape("M2 2H10V8H2Z"), stretched, nullptr)));
  // Half the width, 15, exceeds the circle's radius 6, so the stroke reaches past the centre and
  // the ring has no hole.
  const StrokeStyle wide{30, 4, LineCap::Butt, LineJoin::Miter};
  EXPECT_TRUE(
      std::holds_alternative<area::RoundBox>(classify_area(ShapeEllipse{8, 8, 6, 6}, one, &wide)));
  EXPECT_FALSE(std::get<area::RoundBox>(classify_area(ShapeEllipse{8, 8, 6, 6}, one, &wide)).hole);
  // This is 1 + 1/256, which a float holds exactly. A polyline and a curve of this width still
  // count as hairlines.
  const StrokeStyle exact{1.00390625f, 4, LineCap::Butt, LineJoin::Miter};
  EXPECT_TRUE(std::holds_alternative<area::Hairline>(
      classify_area(path_shape("M0 0L5 5L9 0"), one, &exact)));
  // A single segment at that width is still wide enough for the oriented box.
  EXPECT_TRUE(std::holds_alternative<area::SegmentQuad>(
      classify_area(path_shape("M0 0L5 5"), one, &exact)));
  // Round caps turn a level segment into a capsule, and that takes precedence over the hairline
  // route although the stroke is only half a pixel wide.
  const StrokeStyle capsule{0.5f, 4, LineCap::Round, LineJoin::Miter};
  EXPECT_TRUE(
      std::holds_alternative<area::RoundBox>(classify_area(path_shape("M2 4H12"), one, &capsule)));
  const StrokeStyle square{2, 4, LineCap::Square, LineJoin::Miter};
  // A segment of no length still shows its square caps: one unit to either side of x = 4, so a box
  // 2 wide.
  const auto dot = classify_area(path_shape("M4 4L4 4"), one, &square);
  ASSERT_TRUE(std::holds_alternative<area::Box>(dot));
  EXPECT_EQ(std::get<area::Box>(dot).rect.x1 - std::get<area::Box>(dot).rect.x0, 2.0f);
  EXPECT_TRUE(std::holds_alternative<area::Hairline>(
      classify_area(path_shape("M0 0Q4 4 8 0"), one, &exact)));
}

TEST(AnalyticCoverage, Values) {
  std::vector<uint8_t> m(16 * 16);
  // Coverage follows from the distance of the pixel centre to the edge. The centre of column 6
  // lies right on the edge 6.5 and gets half, 128; that of column 7 is a full pixel outside and
  // gets 0.
  cover_analytic_area(area::Box{{2, 2, 6.5f, 6}}, 16, m);
  EXPECT_EQ(m[3 * 16 + 3], 255);
  EXPECT_EQ(m[3 * 16 + 6], 128);
  EXPECT_EQ(m[3 * 16 + 7], 0);
  // The left edge lies right of the right one, so the box is empty. The mask must still be
  // cleared, since it holds the coverage of the call before.
  cover_analytic_area(area::Box{{6, 2, 5, 6}}, 16, m);
  for (uint8_t v : m)
    EXPECT_EQ(v, 0);
  // A half-pixel-wide box stroke along pixel centres gives thin = 0.5/0.75.
  cover_analytic_area(area::BoxStroke{std::nullopt, {2.25f, 2.25f, 10.25f, 10.25f}, 0.25f}, 16, m);
  EXPECT_EQ(m[5 * 16 + 2], 170);
  // A radius beyond the half size makes a capsule.
  cover_analytic_area(area::RoundBox{std::nullopt, {2, 6, 14, 10}, 10}, 16, m);
  EXPECT_EQ(m[8 * 16 + 8], 255);
  // The radius is cut to 2, so the left cap is centred on (4, 8). The pixel centre (2.5, 6.5) is
  // about 2.121 away, 0.121 outside the edge; 0.5 - 0.121 leaves 0.379 of 255, or 97. One pixel
  // further left the distance is about 2.92, too far for coverage.
  EXPECT_EQ(m[6 * 16 + 2], 97);
  EXPECT_EQ(m[6 * 16 + 1], 0);
}

TEST(MeshRasterisers, SharedEdgesAndMerging) {
  // Two triangles sharing a diagonal through pixel centres cover each pixel once.
  StrokeMesh mesh{{{0, 0}, {8, 0}, {8, 8}, {0, 8}}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 1, 2, 0, 2, 3}};
  std::vector<uint8_t> out(64);
  convex::raster::cover_alpha_mesh(mesh, {0, 0}, 8, out);
  // Were the pixels on the diagonal counted for both triangles, they would show 191 instead of
  // 128.
  for (uint8_t v : out)
    EXPECT_EQ(v, 128);
  // Overlapping triangles merge as 1 − (1 − a)(1 − b).
  StrokeMesh twice{{{0, 0}, {8, 0}, {0, 8}, {0, 0}, {8, 0}, {0, 8}},
                   {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
                   {0, 1, 2, 3, 4, 5}};
  convex::raster::cover_alpha_mesh(twice, {0, 0}, 8, out);
  // Two layers of 0.5 leave a quarter uncovered: 0.75 * 255 is about 191. The 128s of the first
  // mesh must not add to it.
  EXPECT_EQ(out[1 * 8 + 1], 191);
  // A vertex beyond 32768 pixels drops its triangle.
  StrokeMesh far{{{0, 0}, {40000, 0}, {0, 8}}, {1, 1, 1}, {0, 1, 2}};
  convex::raster::cover_alpha_mesh(far, {0, 0}, 8, out);
  // With its only triangle dropped, the mesh must still clear what the previous one left in the
  // mask.
  for (uint8_t v : out)
    EXPECT_EQ(v, 0);
}

TEST(StrokeTessellator, SquareRings) {
  const auto segments = parse_icon_path_attr("M2 2H10V10H2Z");
  auto miter = convex::tess::stroke_mesh(segments, {1, 0, 0, 1, 0, 0}, 2, LineJoin::Miter, 4);
  ASSERT_TRUE(miter);
  auto bevel = convex::tess::stroke_mesh(segments, {1, 0, 0, 1, 0, 0}, 2, LineJoin::Bevel, 4);
  ASSERT_TRUE(bevel);
  EXPECT_GT(miter->points.size(), bevel->points.size() - 4);
  // Two-point outlines get outer rings only.
  auto line = convex::tess::stroke_mesh(parse_icon_path_attr("M2 2L10 2"), {1, 0, 0, 1, 0, 0}, 3,
                                        LineJoin::Miter, 4);
  // An open segment has no inside, and it still has to produce a mesh.
  ASSERT_TRUE(line);
  // An outline only 0.01 long gives no mesh at all, so the caller has to check the result.
  EXPECT_FALSE(convex::tess::stroke_mesh(parse_icon_path_attr("M2 2L2.01 2"), {1, 0, 0, 1, 0, 0}, 3,
                                         LineJoin::Miter, 4));
  std::vector<uint8_t> out(12 * 12);
  convex::raster::cover_alpha_mesh(*miter, {0, 0}, 12, out);
  // The stroke along x = 2 covers 1 to 3. The centre of column 2, at 2.5, is half a pixel inside
  // that edge, just enough for full coverage. Pixel (6, 6) lies in the middle of the square, where
  // no stroke reaches.
  EXPECT_EQ(out[6 * 12 + 2], 255);
  EXPECT_EQ(out[6 * 12 + 6], 0);
}

}  // namespace
}  // namespace tarn::icon
