#include "base/float_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FloatMath, Clamp01HoldsToTheUnitRangeAndDropsNaN) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    float expected;
  };
  const Case cases[] = {{0.25f, 0.25f}, {-3.0f, 0.0f}, {7.0f, 1.0f}, {inf, 1.0f},
                        {-inf, 0.0f},   {nan, 0.0f},   {1.0f, 1.0f}};
  for (const Case& c : cases)
    EXPECT_EQ(base::clamp01(c.value), c.expected) << c.value;
  // A negative zero stays itself, as std::clamp leaves it.
  EXPECT_TRUE(std::signbit(base::clamp01(-0.0f)));
}

TEST(FloatMath, LerpReachesBothEnds) {
  EXPECT_EQ(base::lerp(2.0f, 6.0f, 0.0f), 2.0f);
  EXPECT_EQ(base::lerp(2.0f, 6.0f, 1.0f), 6.0f);
  EXPECT_EQ(base::lerp(2.0f, 6.0f, 0.25f), 3.0f);
  EXPECT_EQ(base::lerp(6.0f, 2.0f, 0.5f), 4.0f);
}

}  // namespace
