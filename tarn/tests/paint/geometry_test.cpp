/*
 * Checks the paint geometry helpers against results worked out by hand, mostly as tables whose
 * rows run through one loop. The rotation tests expect the left, top, right and bottom edges of
 * the turned rectangle. The layout test writes into a packed style and unpacks it to read the
 * insets, and the text tests follow byte ranges through a cut that an ellipsis replaces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/flexgrid/style.h"
#include "tarn-core/instance.h"
#include "tarn-layout/packed_style.h"
#include "tarn/runtime/paint/layout_box.h"
#include "tarn/runtime/paint/text_runs.h"

namespace tarn {
namespace {

// Pi / 2 radians: the cases use it for a quarter turn, twice it for a half turn and half of it for
// an eighth.
constexpr float kHalfTurn = std::numbers::pi_v<float> / 2;

void expect_near(const Vec4& got, const Vec4& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
  EXPECT_NEAR(got.w, want.w, 1e-4f) << what;
}

TEST(RotatedRectBounds, TurnsTheCornersAboutThePivot) {
  struct Case {
    const char* what;
    Vec4 edges;
    float angle;
    float pivot_x;
    float pivot_y;
    Vec4 bounds;
  };
  // A 100 × 50 rectangle centred on (60, 45) becomes 50 × 100 about that point, so x runs 35 to 85
  // and y -5 to 95. About the origin a quarter turn takes (x, y) to (-y, x), so corner (100, 50)
  // lands on (-50, 100).
  const Case cases[] = {
      {"no turn", {10, 20, 110, 70}, 0, 3, 4, {10, 20, 110, 70}},
      {"quarter turn about the centre", {10, 20, 110, 70}, kHalfTurn, 60, 45, {35, -5, 85, 95}},
      {"quarter turn about the top left", {0, 0, 100, 50}, kHalfTurn, 0, 0, {-50, 0, 0, 100}},
      {"half turn about the origin", {10, 20, 30, 40}, 2 * kHalfTurn, 0, 0, {-30, -40, -10, -20}},
  };
  for (const Case& c : cases)
    expect_near(rotated_rect_bounds(c.edges, c.angle, c.pivot_x, c.pivot_y), c.bounds, c.what);
}

TEST(RotatedRectBounds, SkipsNanCorners) {
  // The NaN left edge spoils two corners; the two at x = 10 remain, giving no width but the full
  // height.
  EXPECT_EQ(rotated_rect_bounds({NAN, 0, 10, 10}, 0, 0, 0), (Vec4{10, 0, 10, 10}));
}

TEST(RotatedRectBoundsCentered, KeepsTheCentre) {
  // The input is x, y, width and height here, while the result is still edges.
  expect_near(rotated_rect_bounds_centered({0, 0, 100, 50}, kHalfTurn), {25, -25, 75, 75},
              "quarter turn");
  expect_near(rotated_rect_bounds_centered({10, 10, 100, 50}, 0), {10, 10, 110, 60}, "no turn");
  // Half the diagonal of the 100-pixel square, about 70.7, is how far its corners reach from the
  // centre (50, 50).
  const float r = 50 * std::numbers::sqrt2_v<float>;
  expect_near(rotated_rect_bounds_centered({0, 0, 100, 100}, kHalfTurn / 2),
              {50 - r, 50 - r, 50 + r, 50 + r}, "eighth turn");
}

TEST(RoundLayoutBox, WholePixelSquareAndInsets) {
  struct Case {
    PixelBox box;
    float scale;
    float side;
    float right;
    float top;
  };
  // Each expected value times its scale is a whole number of pixels: at 1.5 the side 8 is 12, and
  // the insets are 19 and 21.
  const Case cases[] = {
      {{24, 0, 24}, 1, 8, 15, 12},
      {{24, 0, 24}, 2, 8, 11.5f, 12},
      {{24, 2, 30}, 1.5f, 8, 19.0f / 1.5f, 21.0f / 1.5f},
      {{10, 0, 16}, 1, 3, 10, 9},
  };
  for (const Case& c : cases) {
    PackedStyle style;
    round_layout_box(style, c.box, c.scale);
    const flexgrid::FullStyle full = unpack_layout_style(style);
    EXPECT_EQ(full.size.width, flexgrid::Length::points(c.side)) << c.box.w << " at " << c.scale;
    EXPECT_EQ(full.size.height, flexgrid::Length::points(c.side));
    EXPECT_EQ(full.position, flexgrid::Position::Absolute);
    EXPECT_TRUE(full.inset.left.is_auto());
    EXPECT_TRUE(full.inset.bottom.is_auto());
    EXPECT_EQ(full.inset.right.kind(), flexgrid::Length::Points);
    EXPECT_FLOAT_EQ(full.inset.right.value(), c.right);
    EXPECT_FLOAT_EQ(full.inset.top.value(), c.top);
  }
}

TEST(CopyTextRuns, RangesMoveThroughTheElisionCut) {
  const ByteSpan cut{12, 40};  // shown as bytes 12..15, the ellipsis
  struct Case {
    ByteSpan run;
    ByteSpan copied;
  };
  // Past the cut, offsets drop by 28 - 3 = 25, so 50 becomes 25. An end inside the cut moves to
  // 15, behind the ellipsis, and a run wholly inside becomes empty there. A run starting at 12
  // keeps that start only if it ends beyond 40.
  const Case cases[] = {
      {{0, 12}, {0, 12}},   {{10, 20}, {10, 15}}, {{50, 60}, {25, 35}}, {{40, 45}, {15, 20}},
      {{12, 20}, {15, 15}}, {{20, 30}, {15, 15}}, {{12, 40}, {15, 15}}, {{10, 40}, {10, 15}},
      {{20, 50}, {15, 25}}, {{10, 50}, {10, 25}}, {{12, 50}, {12, 25}},
  };
  std::vector<StyleRange> runs;
  for (uint16_t i = 0; i < std::size(cases); ++i)
    runs.push_back({cases[i].run.start, cases[i].run.end, i});
  // The entry already present shows that copying appends, which is why the results are read from i
  // + 1.
  std::vector<StyleRange> out{{1, 2, 99}};
  copy_text_runs<StyleRange>(runs, cut, out);
  ASSERT_EQ(out.size(), runs.size() + 1);
  EXPECT_EQ(out[0], (StyleRange{1, 2, 99}));
  for (uint16_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(out[i + 1], (StyleRange{cases[i].copied.start, cases[i].copied.end, i}))
        << "[" << cases[i].run.start << ", " << cases[i].run.end << ")";
  }
}

// One byte gives way to three, so offsets after the cut grow by 2: 8 becomes 10 and 10 becomes 12.
TEST(CopyTextRuns, ACutShorterThanTheEllipsisMovesLaterRunsOn) {
  EXPECT_EQ(run_through_cut({8, 10}, {5, 6}), (ByteSpan{10, 12}));
  EXPECT_EQ(run_through_cut({4, 10}, {5, 6}), (ByteSpan{4, 12}));
}

}  // namespace
}  // namespace tarn
