#include <gtest/gtest.h>

#include <cmath>

#include "tarn-text/icon/anim/sample.h"
#include "tarn-text/icon/area.h"
#include "tarn-text/icon/path.h"
#include "tarn-text/icon/render.h"

namespace tarn::icon {
namespace {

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

TEST(PresentValues, FromTheCursorOn) {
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
  resize_anim_table(table, 1);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_TRUE(table[0].is_set(3));
}

}  // namespace
}  // namespace tarn::icon
