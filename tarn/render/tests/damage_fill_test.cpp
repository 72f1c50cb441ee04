#include "tarn/render/damage_fill.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

// A fill is a plain box over exactly its rectangle, clipped to it; a frame
// fills its first four rectangles only.
TEST(DamageFills, APlainBoxClippedToEachOfTheFirstFourRectangles) {
  const std::vector<ScissorRect> rects = {{10, 20, 30, 40}, {0, 0, 1, 1}, {5, 5, 5, 5},
                                          {7, 8, 9, 10},    {1, 1, 1, 1}, {2, 2, 2, 2}};
  const std::array<float, 4> colour{0.1f, 0.2f, 0.3f, 1.0f};
  const std::vector<Instance> fills = damage_fill_instances(rects, colour);
  ASSERT_EQ(fills.size(), 4u);
  Instance first{};
  first.rect = {10, 20, 30, 40};
  first.fill = {0.1f, 0.2f, 0.3f, 1.0f};
  first.clip = {10, 20, 40, 60};
  EXPECT_EQ(fills[0], first);
  EXPECT_EQ(fills[3].rect, (Vec4{7, 8, 9, 10}));
  EXPECT_EQ(fills[3].clip, (Vec4{7, 8, 16, 18}));
  EXPECT_TRUE(damage_fill_instances({}, colour).empty());
}

}  // namespace
}  // namespace tarn
