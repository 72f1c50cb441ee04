/*
 * Checks small geometry and table helpers one at a time, feeding each a few hand-worked inputs and
 * comparing the whole result. The tests share no state, and polygon() only builds contours for the
 * convexity cases. Float results are compared for equality and not within a tolerance, so even a
 * change in rounding can fail a test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tarn-text/icon/anim/sample.h"
#include "tarn-text/icon/area.h"
#include "tarn-text/icon/path.h"
#include "tarn-text/icon/render.h"

namespace tarn::icon {
namespace {

// Entry i describes the edge from point i to the next, the last one running back to point 0: 0 for
// equal y, 1 for equal x, 2 for the rest. In the first case (10, 0) to (10, 5) keeps its x, so
// entry 1 is 1.
TEST(ClassifyQuadEdges, Cases) {
  struct Case {
    std::array<Point, 4> quad;
    std::array<uint8_t, 4> kinds;
  };
  const float nan = std::nanf("");
  const std::vector<Case> cases = {
      {{{{0, 0}, {10, 0}, {10, 5}, {0, 5}}}, {0, 1, 0, 1}},
      {{{{0, 0}, {0, 5}, {10, 5}, {10, 0}}}, {1, 0, 1, 0}},
      // A slanted edge, and a repeated point (both coordinates equal).
      {{{{0, 0}, {10, 1}, {10, 1}, {0, 5}}}, {2, 2, 2, 1}},
      // NaN never equals: same y with a NaN x is horizontal, NaN on both
      // axes is slanted.
      {{{{nan, 0}, {1, 0}, {nan, nan}, {1, 0}}}, {0, 2, 2, 0}},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(classify_quad_edges(cases[i].quad), cases[i].kinds) << "case " << i;
}

TEST(TransformPoints, MapsEveryPoint) {
  const std::vector<Point> points{{1, 2}, {-3, 0.5f}, {0, 0}};
  EXPECT_EQ(transform_points(points, Matrix{}), points);
  // The matrix lists a, b, c, d, e, f, so (1, 2) goes to 2·1 + 10 = 12 and 3·2 + 20 = 26.
  EXPECT_EQ(transform_points(points, Matrix{2, 0, 0, 3, 10, 20}),
            (std::vector<Point>{{12, 26}, {4, 21.5f}, {10, 20}}));
  // x' = a·x + c·y + e, y' = b·x + d·y + f: a quarter turn.
  EXPECT_EQ(transform_points(points, Matrix{0, 1, -1, 0, 0, 0}),
            (std::vector<Point>{{-2, 1}, {-0.5f, -3}, {0, 0}}));
  EXPECT_TRUE(transform_points({}, Matrix{2, 0, 0, 2, 1, 1}).empty());
}

TEST(CollectPathSegments, InPathOrder) {
  PathBuilder builder(0.25f, true);
  builder.move_to({0, 0});
  builder.line_to({4, 0});
  builder.quad_to({5, 1}, {4, 2});
  builder.cubic_to({3, 3}, {1, 3}, {0, 2});
  builder.close();
  const std::optional<Path> path = builder.finish();
  ASSERT_TRUE(path);
  EXPECT_EQ(
      collect_path_segments(*path),
      (std::vector<PathSegment>{PathSegment::move_to(0, 0), PathSegment::line_to(4, 0),
                                PathSegment::quad_to(5, 1, 4, 2),
                                PathSegment::cubic_to(3, 3, 1, 3, 0, 2), PathSegment::close()}));
  EXPECT_TRUE(collect_path_segments(Path{}).empty());
}

std::vector<PathSegment> polygon(std::initializer_list<Point> points, bool close = true) {
  std::vector<PathSegment> s;
  for (const Point& p : points)
    s.push_back(s.empty() ? PathSegment::move_to(p.x, p.y) : PathSegment::line_to(p.x, p.y));
  if (close) s.push_back(PathSegment::close());
  return s;
}

// The turn is the common sign of the corners: (0, 0), (10, 0), (10, 10) gives 10·10 - 0·0 = 100,
// so 1, and the reverse order gives -1. It is 0 when the points are collinear or the shape is not
// convex.
TEST(ConvexPolygon, ShapesAndTheirTurn) {
  struct Case {
    const char* name;
    std::vector<PathSegment> path;
    bool convex;
    int32_t turn;
    bool single_contour;
  };
  // The extra move draws nothing, yet it starts a second contour, and that alone makes the path
  // fail.
  std::vector<PathSegment> two_moves = polygon({{0, 0}, {10, 0}, {5, 8}});
  two_moves.push_back(PathSegment::move_to(20, 20));
  const std::vector<Case> cases = {
      {"triangle", polygon({{0, 0}, {10, 0}, {5, 8}}), true, 1, true},
      {"triangle and a second move", two_moves, false, 0, false},
      {"square", polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), true, 1, true},
      {"square the other way", polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), true, -1, true},
      {"bow-tie", polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), false, 0, false},
      {"zigzag", polygon({{0, 0}, {2, 5}, {4, 0}, {6, 5}, {8, 0}, {8, -5}}), false, 0, false},
      {"collinear", polygon({{0, 0}, {5, 0}, {10, 0}}), true, 0, true},
      {"open", polygon({{0, 0}, {10, 0}, {5, 8}}, false), true, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_convex_polygon(c.path), (std::pair<bool, int32_t>{c.convex, c.turn})) << c.name;
    // The open triangle is where the two routines differ: it is convex, but not a closed single
    // contour.
    EXPECT_EQ(single_convex_contour(c.path), c.single_contour) << c.name;
  }
}

TEST(ElementPoints, OnePerPointTheElementTakes) {
  EXPECT_EQ(element_points(PathSegment::move_to(1, 2)), (std::vector<Point>{{1, 2}}));
  EXPECT_EQ(element_points(PathSegment::line_to(3, 4)), (std::vector<Point>{{3, 4}}));
  EXPECT_EQ(element_points(PathSegment::quad_to(1, 2, 3, 4)), (std::vector<Point>{{1, 2}, {3, 4}}));
  EXPECT_EQ(element_points(PathSegment::cubic_to(1, 2, 3, 4, 5, 6)),
            (std::vector<Point>{{1, 2}, {3, 4}, {5, 6}}));
  // The leading 0.5 is the conic's weight and not a coordinate, so the points start at the second
  // value.
  EXPECT_EQ(element_points(PathSegment{PathSegment::Tag::ConicTo, {0.5f, 1, 2, 3, 4}}),
            (std::vector<Point>{{1, 2}, {3, 4}}));
  EXPECT_TRUE(element_points(PathSegment::close()).empty());
}

TEST(EdgeNormals, UnitNormalsByWinding) {
  // The normal of an edge (dx, dy) is (-dy, dx) over its length, negated for turn -1: edge (10, 0)
  // gives (0, 1), pointing into the square. The repeated last point makes an edge of zero length,
  // whose normal must be (0, 0) and not the NaN of a division by zero.
  const std::vector<Point> square{{0, 0}, {10, 0}, {10, 10}, {10, 10}};
  EXPECT_EQ(edge_normals(square, 1),
            (std::vector<Point>{{0, 1}, {-1, 0}, {0, 0}, {0.70710677f, -0.70710677f}}));
  EXPECT_EQ(edge_normals(square, -1),
            (std::vector<Point>{{0, -1}, {1, 0}, {0, 0}, {-0.70710677f, 0.70710677f}}));
}

TEST(AdjacentEqualInCycle, FindsEachPairFromTheCursor) {
  const std::array<uint8_t, 4> kinds{0, 1, 1, 0};
  size_t cursor = 0;
  // The cursor is passed by reference and moves past each hit, so repeating the same call goes on
  // to the next pair.
  EXPECT_EQ(adjacent_equal_in_cycle(cursor, kinds), 1u);
  EXPECT_EQ(adjacent_equal_in_cycle(cursor, kinds), 3u);  // entry 3 meets entry 0
  EXPECT_EQ(adjacent_equal_in_cycle(cursor, kinds), std::nullopt);
  const std::array<uint8_t, 4> alternating{0, 1, 0, 1};
  cursor = 0;
  EXPECT_EQ(adjacent_equal_in_cycle(cursor, alternating), std::nullopt);
  EXPECT_EQ(cursor, 4u);
}

TEST(PresentValues, FromTheCursorOn) {
  // The trailing 0 is a present value and is kept; only empty entries are skipped. A cursor at or
  // past the length, such as 5 or 9, gives an empty list.
  const std::array<std::optional<uint32_t>, 5> values{7, std::nullopt, 9, std::nullopt, 0};
  EXPECT_EQ(present_values(values, 0), (std::vector<uint32_t>{7, 9, 0}));
  EXPECT_EQ(present_values(values, 1), (std::vector<uint32_t>{9, 0}));
  EXPECT_EQ(present_values(values, 4), (std::vector<uint32_t>{0}));
  EXPECT_TRUE(present_values(values, 5).empty());
  EXPECT_TRUE(present_values(values, 9).empty());
}

TEST(ResizeAnimTable, NewRecordsAnimateNothing) {
  std::vector<AnimatedTarget> table(1);
  table[0].transforms.push_back({Matrix{2, 0, 0, 2, 0, 0}, false});
  table[0].slot_modes[3] = SlotMode::Replace;
  table[0].dirty = true;
  resize_anim_table(table, 3);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].transforms.size(), 1u);  // kept records stay as they were
  EXPECT_TRUE(table[0].dirty);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_TRUE(table[i].transforms.empty());
    EXPECT_FALSE(table[i].dirty);
    for (int k = 0; k < 17; ++k)
      EXPECT_FALSE(table[i].is_set(k));
  }
  // Shrinking cuts from the end, so record 0 and its mode for slot 3 remain.
  resize_anim_table(table, 1);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_TRUE(table[0].is_set(3));
}

}  // namespace
}  // namespace tarn::icon
