/*
 * Checks the plan for a backdrop blur: from a record's width come the level count, the crossfade
 * and the margin, and from its rect and the frame size come the region and an aligned origin. A
 * last test turns region and origin into a window extent.
 */
#include "tarn/render/backdrop_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tarn {
namespace {

Instance backdrop_record(Vec4 rect, float width) {
  Instance r;
  r.rect = rect;
  r.params = {width, 13.0f, 0.0f, 0.0f};
  return r;
}

struct PlanCase {
  std::string name;
  float width;
  std::uint32_t levels;
  float crossfade;
  // How far the region reaches beyond the rect on the left.
  float margin;
};

TEST(BackdropPlan, TheWidthPicksTheLevelTheCrossfadeAndTheMargin) {
  // The margin is 3 × width + 2 until the width is capped: 200 would give 602, but 470.6 is
  // wanted, as for a width of 156.2.
  const PlanCase cases[] = {
      {"no width", 0.0f, 1, 0.0f, 2.0f},
      {"the least width", 1.58f, 1, 0.0f, 3.0f * 1.58f + 2.0f},
      {"level 1 in full", 4.53f, 1, 1.0f, 3.0f * 4.53f + 2.0f},
      {"just above level 1", 4.54f, 2, 0.0012f, 3.0f * 4.54f + 2.0f},
      {"past the widest level", 200.0f, 6, 1.0f, 470.6f},
  };
  for (const PlanCase& c : cases) {
    // Far enough from the frame's edges that even the 470.6 margin is not cut.
    const Vec4 rect{1000, 1000, 100, 50};
    const std::optional<BackdropPlan> plan =
        plan_backdrop_blur(backdrop_record(rect, c.width), 3000, 3000);
    ASSERT_TRUE(plan) << c.name;
    EXPECT_EQ(plan->levels, c.levels) << c.name;
    EXPECT_NEAR(plan->crossfade, c.crossfade, 0.001f) << c.name;
    EXPECT_NEAR(rect.x - plan->region.x, c.margin, 0.01f) << c.name;
    // The origin sits on a grid that doubles with each level, 4 pixels for one level and 128 for
    // six, and must not lie right of the region.
    const float step = float(1u << (plan->levels + 1));
    EXPECT_EQ(std::fmod(plan->origin.x, step), 0.0f) << c.name;
    EXPECT_LE(plan->origin.x, plan->region.x) << c.name;
  }
}

TEST(BackdropPlan, ARecordOutsideTheFrameHasNoPlanAndOneAtItsEdgeIsCut) {
  // The margin for width 20 is 62, so this region ends at -200 + 62 = -138, still left of the
  // frame.
  EXPECT_FALSE(plan_backdrop_blur(backdrop_record({-300, 10, 100, 50}, 20.0f), 400, 300));
  EXPECT_FALSE(plan_backdrop_blur(backdrop_record({10, 500, 100, 50}, 20.0f), 400, 300));
  const std::optional<BackdropPlan> cut =
      plan_backdrop_blur(backdrop_record({350, 10, 100, 50}, 20.0f), 400, 300);
  ASSERT_TRUE(cut);
  // z is the right edge, not a width: 450 + 62 = 512 is cut to 400. Likewise the top, 10 - 62, is
  // held at 0.
  EXPECT_EQ(cut->region.z, 400.0f);
  EXPECT_EQ(cut->region.y, 0.0f);
}

TEST(BackdropPlan, WindowsGrowInStepsOf64HalfResolutionTexels) {
  struct Extent {
    Vec4 region;
    Point origin;
    std::uint32_t width;
    std::uint32_t height;
  };
  // Half the distance from origin to far edge, rounded up to 64: (300 - 32) / 2 = 134 gives 192,
  // and 129 / 2 gives 128.
  const Extent cases[] = {
      {{0, 0, 10, 10}, {0, 0}, 64, 64},
      {{0, 0, 128, 129}, {0, 0}, 64, 128},
      {{40, 40, 300, 100}, {32, 32}, 192, 64},
      // A far edge before the origin, or no number at all, gives the least.
      {{0, 0, -5, std::nanf("")}, {0, 0}, 64, 64},
  };
  for (const Extent& c : cases) {
    const std::array<std::uint32_t, 2> extent = backdrop_window_extent(c.region, c.origin);
    EXPECT_EQ(extent[0], c.width);
    EXPECT_EQ(extent[1], c.height);
  }
}

}  // namespace
}  // namespace tarn
