#include "platform/flexgrid/box.h"

#include <gtest/gtest.h>

namespace flexgrid::box {
namespace {

// Percent × basis / 100 in float, then towards zero on the 1/64 px grid.
TEST(PercentOf, ResolvesLikeTheBrowserThenSnapsTowardsZero) {
  struct Case {
    float fraction;
    float basis;
    float expected;
  };
  const Case cases[] = {
      {0.01f, 50.0f, 0.5f},  // not 31/64: the fraction alone is below 1/100
      {0.11f, 50.0f, 5.5f},
      {0.07f, 50.0f, 3.5f},
      {0.333f, 100.0f, 33.296875f},  // 33.3 lands on 2131/64
      {1.0f, 997.0f, 997.0f},
      {-0.1f, 50.0f, -5.0f},  // negative margins snap towards zero too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_of(c.fraction, c.basis), c.expected) << c.fraction << " of " << c.basis;
  }
}

}  // namespace
}  // namespace flexgrid::box
