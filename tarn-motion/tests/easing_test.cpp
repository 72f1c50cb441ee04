/*
 * Pins down the easing functions: cubic Beziers, steps, piecewise linear points and the Easing
 * value that dispatches to them. The curve functions, apart from steps_ease, return a pair of
 * eased value and slope, and the tests check both where the slope matters.
 */
#include "tarn-motion/easing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarn {
namespace {

// Two control points, the input time and the expected eased value.
struct BezierCase {
  float x1, y1, x2, y2, t, value;
};

TEST(CubicBezierEase, KnownCurveValues) {
  // Values of the CSS named curves, solved in double precision.
  const BezierCase cases[] = {
      {0.25f, 0.1f, 0.25f, 1.0f, 0.1f, 0.094796306f},  // ease
      {0.25f, 0.1f, 0.25f, 1.0f, 0.5f, 0.802403388f},
      {0.25f, 0.1f, 0.25f, 1.0f, 0.9f, 0.994316477f},
      {0.42f, 0.0f, 1.0f, 1.0f, 0.25f, 0.093464651f},  // ease-in
      {0.42f, 0.0f, 1.0f, 1.0f, 0.75f, 0.621861869f},
      {0.0f, 0.0f, 0.58f, 1.0f, 0.5f, 0.684643187f},    // ease-out
      {0.42f, 0.0f, 0.58f, 1.0f, 0.25f, 0.129161931f},  // ease-in-out
      {0.42f, 0.0f, 0.58f, 1.0f, 0.5f, 0.5f},
      {0.42f, 0.0f, 0.58f, 1.0f, 0.9f, 0.980277546f},
      {0.2f, 0.8f, 0.3f, 1.2f, 0.5f, 1.018541002f},  // overshooting y
  };
  for (const BezierCase& c : cases) {
    EXPECT_NEAR(cubic_bezier_ease(c.x1, c.y1, c.x2, c.y2, c.t)[0], c.value, 2e-6)
        << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2 << " at " << c.t;
  }
}

TEST(CubicBezierEase, EndsSlopesAndIdentity) {
  // The end slopes follow the control points: y1 / x1 = 0 / 0.42 at the start and (1 - y2) / (1 -
  // x2) = 0 / 0.42 at the end.
  auto at0 = cubic_bezier_ease(0.42f, 0, 0.58f, 1, 0);
  EXPECT_EQ(at0[0], 0.0f);
  EXPECT_EQ(at0[1], 0.0f);
  auto at1 = cubic_bezier_ease(0.42f, 0, 0.58f, 1, 1);
  EXPECT_EQ(at1[0], 1.0f);
  EXPECT_EQ(at1[1], 0.0f);
  auto steep = cubic_bezier_ease(0, 1, 0, 1, 0);
  EXPECT_EQ(steep[0], 0.0f);
  // With x1 = 0 and y1 = 1 the curve leaves vertically; the slope comes back as a finite 1000
  // instead of infinity.
  EXPECT_EQ(steep[1], 1000.0f);
  for (float t : {0.1f, 0.37f, 0.8f}) {
    // Control points on the diagonal make x(s) and y(s) equal, so the curve is the identity with
    // slope 1.
    auto id = cubic_bezier_ease(0.3f, 0.3f, 0.7f, 0.7f, t);
    EXPECT_NEAR(id[0], t, 1e-6);
    EXPECT_NEAR(id[1], 1.0f, 1e-5);
  }
  // A flat spot in x(s) defeats Newton; bisection still converges.
  auto flat = cubic_bezier_ease(1.0f, 0.0f, 0.0f, 1.0f, 0.5f);
  EXPECT_NEAR(flat[0], 0.5f, 1e-5);
  // Same x(s) as above, which equals 0.5 + 4(s - 0.5)^3, but away from the symmetric midpoint: x =
  // 0.45 lies at s of about 0.268, where y is about 0.247.
  auto flat2 = cubic_bezier_ease(1.0f, 0.2f, 0.0f, 0.9f, 0.45f);
  float s_x = 0;
  for (float s = 0; s <= 1.0f; s += 1e-5f) {  // brute force reference
    // The x2 term is left out because x2 is 0.
    float x = 3 * (1 - s) * (1 - s) * s * 1.0f + s * s * s;
    if (x >= 0.45f) {
      s_x = s;
      break;
    }
  }
  float y =
      3 * (1 - s_x) * (1 - s_x) * s_x * 0.2f + 3 * (1 - s_x) * s_x * s_x * 0.9f + s_x * s_x * s_x;
  EXPECT_NEAR(flat2[0], y, 1e-3);
}

TEST(StepsEase, PositionsTable) {
  struct Case {
    StepPosition p;
    float t, want;
  };
  const Case cases[] = {
      {StepPosition::JumpStart, 0.5f, 0.75f},      {StepPosition::JumpEnd, 0.5f, 0.5f},
      {StepPosition::JumpNone, 0.5f, 2.0f / 3.0f}, {StepPosition::JumpBoth, 0.5f, 0.6f},
      {StepPosition::JumpStart, 0.0f, 0.25f},      {StepPosition::JumpEnd, 0.0f, 0.0f},
      {StepPosition::JumpNone, 0.0f, 0.0f},        {StepPosition::JumpBoth, 0.0f, 0.2f},
      {StepPosition::JumpStart, 1.0f, 1.0f},       {StepPosition::JumpEnd, 1.0f, 1.0f},
      {StepPosition::JumpNone, 1.0f, 1.0f},        {StepPosition::JumpBoth, 1.0f, 1.0f},
  };
  // With 4 steps, t = 0.5 has completed 2: JumpStart gives 3/4, JumpEnd 2/4, JumpNone 2/3 and
  // JumpBoth 3/5. At t = 1 every position must give exactly 1.
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(steps_ease(c.t, 4, c.p), c.want) << static_cast<int>(c.p) << " " << c.t;
  }
  // A step count of 0 behaves like 1.
  EXPECT_EQ(steps_ease(0.5f, 0, StepPosition::JumpEnd), steps_ease(0.5f, 1, StepPosition::JumpEnd));
}

TEST(LinearPointsEase, SegmentsAndClamp) {
  const EasePoint tent[] = {{0, 0}, {0.5f, 1}, {1, 0}};
  auto a = linear_points_ease(0.25f, tent);
  EXPECT_FLOAT_EQ(a[0], 0.5f);
  EXPECT_FLOAT_EQ(a[1], 2.0f);
  auto b = linear_points_ease(0.5f, tent);
  EXPECT_FLOAT_EQ(b[0], 1.0f);
  // On a shared point the segment that follows supplies the slope.
  EXPECT_FLOAT_EQ(b[1], -2.0f);
  auto c = linear_points_ease(2.0f, tent);
  EXPECT_FLOAT_EQ(c[0], 0.0f);
  // Past the last point the value is clamped, yet the slope stays that of the last segment.
  EXPECT_FLOAT_EQ(c[1], -2.0f);
  const EasePoint same_x[] = {{0.5f, 0.2f}, {0.5f, 0.9f}};
  auto d = linear_points_ease(0.5f, same_x);
  // Two points at one x have no usable slope: the later value wins and the slope is 0.
  EXPECT_FLOAT_EQ(d[0], 0.9f);
  EXPECT_FLOAT_EQ(d[1], 0.0f);
  // No points means the input passes through; a single point, below, is a constant.
  EXPECT_EQ(linear_points_ease(0.3f, {})[0], 0.3f);
  const EasePoint one[] = {{0.2f, 0.7f}};
  EXPECT_EQ(linear_points_ease(0.9f, one)[0], 0.7f);
  const EasePoint unsorted[] = {{1, 0}, {0, 1}};
  EXPECT_DEATH((void)linear_points_ease(0.5f, unsorted), "min <= max");
}

TEST(EasingValue, SampleDispatchAndEquality) {
  EXPECT_EQ((Easing{LinearEase{}}.sample(0.3f)), (std::array<float, 2>{0.3f, 1.0f}));
  EXPECT_EQ((Easing{Steps{StepPosition::JumpEnd, 2}}.sample(0.6f)[1]), 0.0f);
  const EasePoint nan_x[] = {{std::nanf(""), 0}};
  // Points compare as floats, so a NaN makes an easing unequal even to itself.
  EXPECT_FALSE((Easing{Points{nan_x}} == Easing{Points{nan_x}}));
  EXPECT_FALSE(
      (Easing{Steps{StepPosition::JumpEnd, 3}} == Easing{Steps{StepPosition::JumpStart, 3}}));
  EXPECT_TRUE(
      (Easing{CubicBezier{0.1f, 0.2f, 0.3f, 0.4f}} == Easing{CubicBezier{0.1f, 0.2f, 0.3f, 0.4f}}));
  EXPECT_FALSE((Easing{LinearEase{}} == Easing{CubicBezier{}}));
}

}  // namespace
}  // namespace tarn
