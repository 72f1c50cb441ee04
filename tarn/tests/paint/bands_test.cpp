/*
 * Checks how a big box is split into four bands around its inside, so that the inside is not drawn
 * by them. The tests push one instance into a display list and inspect the records that come out:
 * either four copies that differ only in their uv window, or the instance itself, unchanged. The
 * rounded variant works out the inside from the corners and parameters first.
 */
#include "tarn/runtime/paint/bands.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

// The box is placed away from the origin on purpose: the inside and the band windows are relative
// to its corner, so 20 and 30 must not show up in them.
Instance box(float w, float h) {
  Instance i;
  i.rect = {20, 30, w, h};
  i.fill = {0.5f, 0.5f, 0.5f, 1};
  i.params = {2, 0, 1, 1};
  return i;
}

TEST(PushBanded, SplitsOnlyBigInsidesWithinTheQuad) {
  struct Case {
    const char* what;
    Vec4 uv;
    Vec4 inner;
    // Four when split, one when whole. From 10 to 106 is 96, the smallest side that splits. With a
    // band of 5 around 200 by 150, the right edge must stay below 205 and the bottom below 155. A
    // uv already in use prevents the split, since the bands store their windows there.
    size_t records;
  };
  const Case cases[] = {
      {"96 by 96 splits", {}, {10, 10, 106, 106}, 4},
      {"95 wide stays whole", {}, {10, 10, 105, 106}, 1},
      {"95 tall stays whole", {}, {10, 10, 106, 105}, 1},
      {"a uv value", {0, 0, 0, 1}, {10, 10, 106, 106}, 1},
      {"left edge at 1 splits", {}, {1, 10, 106, 106}, 4},
      {"left edge below 1", {}, {0.9f, 10, 106, 106}, 1},
      {"top edge at minus the band", {}, {10, -5, 106, 106}, 1},
      {"top edge just inside the band", {}, {10, -4.9f, 106, 106}, 4},
      {"right edge at width plus band", {}, {10, 10, 205, 106}, 1},
      {"bottom edge at height plus band", {}, {10, 10, 106, 155}, 1},
  };
  for (const Case& c : cases) {
    Instance i = box(200, 150);
    i.uv = c.uv;
    DisplayList list;
    push_banded(list, i, c.inner, 5);
    ASSERT_EQ(list.instances.size(), c.records) << c.what;
    if (c.records == 1) {
      EXPECT_EQ(list.instances[0], i) << c.what;
    }
  }
}

TEST(PushBanded, BandWindowsAndNothingElseChanges) {
  const Instance i = box(300, 200);
  DisplayList list;
  push_banded(list, i, {50, 40, 250, 160}, 5);
  // In the order top, left, right, bottom. The third value is the right edge negated: the left
  // band runs from -5 to 50 across and from 40 to 160 down.
  const Vec4 windows[] = {
      {-5, -5, -305, 40}, {-5, 40, -50, 160}, {250, 40, -305, 160}, {-5, 160, -305, 205}};
  ASSERT_EQ(list.instances.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    Instance expected = i;
    expected.uv = windows[k];
    EXPECT_EQ(list.instances[k], expected) << k;
  }
}

// The shader draws a band over [uv.x, -uv.z) by [uv.y, uv.w) of the grown
// quad: the four must tile it exactly once, leaving the inside out.
TEST(PushBanded, BandsTileTheGrownQuadAroundTheInside) {
  const Instance i = box(300, 200);
  const Vec4 inner{50, 40, 250, 160};
  const float band = 5;
  DisplayList list;
  push_banded(list, i, inner, band);
  // Sampling at half steps tests the middle of each unit cell, starting at -4.5, so no sample
  // falls on an edge of these windows.
  for (float y = -band + 0.5f; y < 200 + band; y += 1) {
    for (float x = -band + 0.5f; x < 300 + band; x += 1) {
      int covering = 0;
      for (const Instance& b : list.instances)
        covering += x >= b.uv.x && x < -b.uv.z && y >= b.uv.y && y < b.uv.w;
      const bool inside = x >= inner.x && x < inner.z && y >= inner.y && y < inner.w;
      ASSERT_EQ(covering, inside ? 0 : 1) << x << ", " << y;
    }
  }
}

TEST(PushRoundedBanded, InsetByCornerRingAndGrow) {
  Instance i = box(300, 200);
  i.radii = {-10, 4, 0, 12};  // a continuous corner reaches 15.286648
  i.params = {1, 0, 2, 1};
  DisplayList list;
  push_rounded_banded(list, i);
  ASSERT_EQ(list.instances.size(), 4u);
  const float inset = 2 + 15.286648f + 1 + 1;
  // Each band shows one side of the inside: the top band's lower edge, the left one's right edge,
  // the right one's left edge and the bottom one's upper edge.
  EXPECT_FLOAT_EQ(list.instances[0].uv.w, inset);
  EXPECT_FLOAT_EQ(list.instances[1].uv.z, -inset);
  EXPECT_FLOAT_EQ(list.instances[2].uv.x, 300 - inset);
  EXPECT_FLOAT_EQ(list.instances[3].uv.y, 200 - inset);
  EXPECT_EQ(list.instances[0].uv.x, -5);  // band 2 x grow + 1
  EXPECT_EQ(list.instances[3].uv.w, 205);
}

TEST(PushRoundedBanded, SmallBoxesStayWhole) {
  Instance i = box(120, 120);
  i.radii = {8, 8, 8, 8};
  i.params = {1, 0, 0, 1};  // inside 120 - 2 x (0.5 + 8 + 1 + 1) = 99
  DisplayList list;
  // The same list takes both pushes: 99 is at least 96 and adds four records, then 95 adds a
  // single whole one, making five.
  push_rounded_banded(list, i);
  EXPECT_EQ(list.instances.size(), 4u);
  i.radii = {10, 10, 10, 10};  // 95
  push_rounded_banded(list, i);
  EXPECT_EQ(list.instances.size(), 5u);
  EXPECT_EQ(list.instances.back(), i);
}

TEST(LargestCornerReach, ContinuousCornersReachFurther) {
  EXPECT_EQ(largest_corner_reach({}), 0.0f);
  // A negative radius marks a continuous corner, and its size is multiplied by the factor. Below,
  // -2 reaches about 3.06, so the plain 7 is larger.
  EXPECT_EQ(largest_corner_reach({-1, -2, -3, -4}), 4 * 1.5286648f);
  EXPECT_EQ(largest_corner_reach({7, -2, 3, 1}), 7.0f);
}

}  // namespace
}  // namespace tarn
