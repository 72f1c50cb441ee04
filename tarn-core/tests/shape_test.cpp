/*
 * Tests the geometry behind shapes: splitting polygons into triangles, collecting strokes and
 * fills in a shape, and trimming a shape to a fraction of its drawn length. Triangulation is
 * judged by area, triangle count and marked outline edges rather than by one exact split, so
 * another valid split passes too. Trimming treats the strokes as one path laid end to end in item
 * order, and fills appear as that path grows.
 */
#include "tarn-core/shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace tarn {
namespace {

// Shoelace sum: the sign follows the winding, so the ccw square gives 1 and the cw square -1. The
// modulo closes the outline from the last point to the first.
float signed_area(const std::vector<Point>& p) {
  float a = 0.0f;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point& u = p[i];
    const Point& v = p[(i + 1) % p.size()];
    a += u.x * v.y - u.y * v.x;
  }
  return a / 2.0f;
}

float triangle_area(const std::vector<Point>& p, const Triangle& t) {
  return std::fabs(signed_area({p[t.a], p[t.b], p[t.c]}));
}

// Every outline edge the triangles mark, as an unordered index pair.
std::set<std::pair<std::size_t, std::size_t>> marked_edges(const std::vector<Triangle>& tris) {
  std::set<std::pair<std::size_t, std::size_t>> edges;
  // Sorting the two indices makes an edge count once, whichever direction or triangle it was
  // marked from.
  auto add = [&](std::size_t i, std::size_t j) { edges.insert({std::min(i, j), std::max(i, j)}); };
  for (const Triangle& t : tris) {
    if (t.edges & 1) add(t.a, t.b);
    if (t.edges & 2) add(t.b, t.c);
    if (t.edges & 4) add(t.c, t.a);
  }
  return edges;
}

struct PolygonCase {
  const char* name;
  std::vector<Point> points;
  std::size_t triangles;
  std::size_t outline_edges;  // outline edges left after collinear points drop out
};

TEST(Triangulate, PreservesAreaAndMarksTheOutline) {
  // With no collinear points, n points give n - 2 triangles and n outline edges. The holed square
  // has 12 points, so 10 triangles, with area 36 - 4 for the hole - 0.4 for the slit = 31.6.
  const PolygonCase cases[] = {
      {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 1, 3},
      {"ccw square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2, 4},
      {"cw square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 2, 4},
      {"convex hexagon", {{2, 0}, {4, 1}, {4, 3}, {2, 4}, {0, 3}, {0, 1}}, 4, 6},
      {"concave L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 4, 6},
      {"concave arrow", {{0, 0}, {4, 2}, {0, 4}, {1, 2}}, 2, 4},
      // A square with a square hole, the hole reached through a thin slit.
      {"holed square",
       {{0, 0},
        {6, 0},
        {6, 6},
        {0, 6},
        {0, 3.1f},
        {2, 3.1f},
        {2, 4},
        {4, 4},
        {4, 2},
        {2, 2},
        {2, 2.9f},
        {0, 2.9f}},
       10,
       12},
  };
  for (const PolygonCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Triangle> tris = triangulate_polygon(c.points);
    EXPECT_EQ(tris.size(), c.triangles);
    float sum = 0.0f;
    for (const Triangle& t : tris)
      sum += triangle_area(c.points, t);
    // Overlapping triangles or ones reaching outside the outline would raise the sum above the
    // polygon's own area, and gaps would lower it.
    EXPECT_NEAR(sum, std::fabs(signed_area(c.points)), 1e-4f);
    auto edges = marked_edges(tris);
    EXPECT_EQ(edges.size(), c.outline_edges);
    for (auto [i, j] : edges) {
      std::size_t n = c.points.size();
      // A marked edge must join neighbouring points, counting last to first; a marked inner
      // diagonal would fail here.
      EXPECT_TRUE((i + 1) % n == j || (j + 1) % n == i) << i << "-" << j;
    }
  }
}

TEST(Triangulate, TriangleAndSquareEdgeBits) {
  auto tri = triangulate_polygon({{0, 0}, {1, 0}, {0, 1}});
  ASSERT_EQ(tri.size(), 1u);
  EXPECT_EQ(tri[0].edges, 0b111u);

  auto square = triangulate_polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  ASSERT_EQ(square.size(), 2u);
  // Each half has two outline edges; the shared diagonal has none.
  EXPECT_EQ(std::popcount(square[0].edges), 2);
  EXPECT_EQ(std::popcount(square[1].edges), 2);
}

// (1, 0) lies on the bottom edge, so leaving it out keeps the area at 4. The bound of 3 is n - 2
// for five points.
TEST(Triangulate, DropsACollinearMiddlePoint) {
  std::vector<Point> p{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}};
  auto tris = triangulate_polygon(p);
  float sum = 0.0f;
  for (const Triangle& t : tris)
    sum += triangle_area(p, t);
  EXPECT_NEAR(sum, 4.0f, 1e-5f);
  EXPECT_LE(tris.size(), 3u);
}

TEST(Triangulate, DegenerateInputs) {
  EXPECT_TRUE(triangulate_polygon({}).empty());
  EXPECT_TRUE(triangulate_polygon({{0, 0}, {1, 1}}).empty());
  // All points on one line: nothing is an ear; the result still has at most n - 2 triangles.
  EXPECT_LE(triangulate_polygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}}).size(), 2u);
}

TEST(ShapeStroke, NeedsWidthAndTwoPoints) {
  Shape s = Shape{}.stroke({{0, 0}, {1, 1}}, false, 2.0f, true, kWhite);
  s = std::move(s).stroke({{0, 0}}, false, 2.0f, false, kWhite);
  s = std::move(s).stroke({{0, 0}, {1, 1}}, false, 0.0f, false, kWhite);
  ASSERT_EQ(s.items.size(), 1u);
  const auto& stroke = std::get<ShapeStroke>(s.items[0]);
  EXPECT_TRUE(stroke.round_caps);
  EXPECT_EQ(stroke.width, 2.0f);
}

TEST(ShapeStroke, DropsWhatCannotBeDrawnAndKeepsCallOrder) {
  Shape s;
  s.items.push_back(ShapeFill{{{0, 0}, {4, 0}, {0, 4}}, kWhite});
  // NaN compares false with everything, so a plain width <= 0 test would not catch it.
  for (const float width : {0.0f, -1.0f, std::nanf("")})
    s = std::move(s).stroke({{0, 0}, {1, 1}}, false, width, true, kWhite);
  s = std::move(s).stroke({}, false, 1.0f, false, kWhite);
  ASSERT_EQ(s.items.size(), 1u);
  // The fourth component is alpha, so this color is fully transparent; the stroke is kept all the
  // same, as is a closed stroke of just two points.
  const Color clear{1, 0, 0, 0};
  s = std::move(s).stroke({{0, 0}, {2, 0}}, true, 1.5f, false, clear);
  s = std::move(s).stroke({{1, 1}, {3, 1}}, false, 2.0f, true, kWhite);
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<ShapeFill>(s.items[0]));
  EXPECT_EQ(std::get<ShapeStroke>(s.items[1]),
            (ShapeStroke{{{0, 0}, {2, 0}}, clear, 1.5f, true, false}));
  EXPECT_EQ(std::get<ShapeStroke>(s.items[2]),
            (ShapeStroke{{{1, 1}, {3, 1}}, kWhite, 2.0f, false, true}));
}

// With a length of 100, a trim fraction reads directly as x: 0.25 to 0.5 cuts from 25 to 50.
Shape line_100() {
  return Shape{}.stroke({{0, 0}, {100, 0}}, false, 1.0f, true, kWhite);
}

std::vector<Point> points_of(const Shape& s, std::size_t i) {
  return std::get<ShapeStroke>(s.items.at(i)).points;
}

TEST(Trim, CutsStrokesByLength) {
  Shape s = trim_shape(line_100(), 0.25f, 0.5f);
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(points_of(s, 0), (std::vector<Point>{{25, 0}, {50, 0}}));
  EXPECT_TRUE(std::get<ShapeStroke>(s.items[0]).round_caps);
  EXPECT_TRUE(trim_shape(line_100(), 0.5f, 0.5f).items.empty());
  EXPECT_EQ(trim_shape(line_100(), 0.0f, 1.0f), line_100());
  // A NaN start counts as 0 and a NaN end as 1, so the shape comes back whole; values outside 0..1
  // are clamped to the same ends.
  EXPECT_EQ(trim_shape(line_100(), NAN, NAN), line_100());
  EXPECT_EQ(trim_shape(line_100(), -1.0f, 2.0f), line_100());
}

TEST(Trim, WalksPolylinesAndClosedStrokes) {
  Shape poly = Shape{}.stroke({{0, 0}, {10, 0}, {10, 10}}, false, 1.0f, false, kWhite);
  // The path is 20 long, so the cut runs from 5 to 15 and keeps the corner at 10.
  EXPECT_EQ(points_of(trim_shape(poly, 0.25f, 0.75f), 0),
            (std::vector<Point>{{5, 0}, {10, 0}, {10, 5}}));

  // A closed square of side 10 walks back to its first point.
  Shape square = Shape{}.stroke({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 1.0f, false, kWhite);
  // The perimeter is 40 and 0.875 * 40 = 35, half way along the closing edge from (0, 10) to (0,
  // 0). The piece must be open, or its end would be joined back to its start.
  Shape tail = trim_shape(square, 0.875f, 1.0f);
  ASSERT_EQ(tail.items.size(), 1u);
  const auto& part = std::get<ShapeStroke>(tail.items[0]);
  EXPECT_FALSE(part.closed);
  EXPECT_EQ(part.points, (std::vector<Point>{{0, 5}, {0, 0}}));
}

TEST(Trim, SpansSeveralStrokes) {
  Shape s = Shape{}
                .stroke({{0, 0}, {10, 0}}, false, 1.0f, false, kWhite)
                .stroke({{0, 5}, {10, 5}}, false, 1.0f, false, kWhite);
  // The total is 20, so the cut stops at 10, exactly where the second stroke begins; that stroke
  // must not leave a zero-length piece behind. From 5 to 15, both strokes give a half.
  Shape first = trim_shape(s, 0.0f, 0.5f);
  ASSERT_EQ(first.items.size(), 1u);
  EXPECT_EQ(points_of(first, 0), (std::vector<Point>{{0, 0}, {10, 0}}));
  Shape middle = trim_shape(s, 0.25f, 0.75f);
  ASSERT_EQ(middle.items.size(), 2u);
  EXPECT_EQ(points_of(middle, 0), (std::vector<Point>{{5, 0}, {10, 0}}));
  EXPECT_EQ(points_of(middle, 1), (std::vector<Point>{{0, 5}, {5, 5}}));
}

TEST(Trim, FillFadesInOverTheLastEightUnits) {
  Shape s = Shape{}
                .stroke({{0, 0}, {20, 0}}, false, 1.0f, false, kWhite)
                .stroke({{0, 1}, {20, 1}}, false, 1.0f, false, kWhite);
  // The fill sits after the first stroke, so it is complete at length 20 and starts to show at 12.
  // Its alpha is (length - 12) / 8: 16 gives 0.5, and at 12 the fill is left out altogether.
  s.items.insert(s.items.begin() + 1, ShapeFill{{{0, 0}, {1, 0}, {0, 1}}, {1, 0, 0, 1}});
  // Total length 40: end × 40 = 12, 16, 20.
  struct Case {
    float end;
    std::optional<float> alpha;
  };
  const Case cases[] = {{0.3f, std::nullopt}, {0.4f, 0.5f}, {0.5f, 1.0f}, {0.9f, 1.0f}};
  for (const Case& c : cases) {
    Shape t = trim_shape(s, 0.0f, c.end);
    const ShapeFill* fill = nullptr;
    // The fill is searched for by type because the number of items left depends on the cut.
    for (const ShapeItem& item : t.items) {
      if (const auto* f = std::get_if<ShapeFill>(&item)) fill = f;
    }
    if (!c.alpha) {
      EXPECT_EQ(fill, nullptr) << c.end;
    } else {
      ASSERT_NE(fill, nullptr) << c.end;
      EXPECT_NEAR(fill->color.a, *c.alpha, 1e-5f) << c.end;
    }
  }
}

TEST(Trim, FillsOnlyShapeFollowsTheEnd) {
  Shape s;
  // Without strokes there is no length to measure, so the end fraction scales the fill's own
  // alpha: 0.8 * 0.5 = 0.4. At an end of 0 the fill is dropped.
  s.items.emplace_back(ShapeFill{{{0, 0}, {1, 0}, {0, 1}}, {1, 1, 1, 0.8f}});
  Shape t = trim_shape(s, 0.0f, 0.5f);
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_NEAR(std::get<ShapeFill>(t.items[0]).color.a, 0.4f, 1e-6f);
  EXPECT_TRUE(trim_shape(s, 0.0f, 0.0f).items.empty());
}

}  // namespace
}  // namespace tarn
