/*
 * Compares single precision exp, sin_cos and spring sampling with double precision maths, and pins
 * down their answers at the edges. reference solves the same oscillator in closed form with the
 * goal at zero, and spring_sample must stay within a tolerance scaled to each case. Another test
 * feeds samples back in as the next start, through a prepared step and afresh, and wants equal
 * results.
 */
#include "tarn-motion/spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarn-motion/math.h"

namespace tarn {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(MathExp, EdgesAndAccuracy) {
  // e^-87.5 is about 1e-38, which a float could hold only as a subnormal; the function returns
  // exactly 0 there.
  EXPECT_EQ(math::exp(-87.5f), 0.0f);
  // e^88.5, about 2.7e38, would still fit a float, yet infinity is already the agreed answer.
  EXPECT_EQ(math::exp(88.5f), kInf);
  EXPECT_EQ(math::exp(0.0f), 1.0f);
  EXPECT_TRUE(std::isnan(math::exp(std::nanf(""))));
  EXPECT_TRUE(std::isnan(math::sin_cos(std::nanf(""))[0]));
  EXPECT_LE(std::fabs(math::exp(1.0f) - 2.7182817f), std::nextafter(2.7182817f, 3.0f) - 2.7182817f);
  for (float x = -86.0f; x < 87.0f; x += 0.37f) {
    double want = std::exp(static_cast<double>(x));
    // A ratio, because the values run from about e^-86 to e^87 and no absolute tolerance suits
    // both.
    EXPECT_NEAR(math::exp(x) / want, 1.0, 4e-7) << x;
  }
}

TEST(MathSinCos, MatchesLibraryAcrossQuadrants) {
  for (float a = -60.0f; a < 60.0f; a += 0.173f) {
    auto [c, s] = math::sin_cos(a);
    EXPECT_NEAR(c, std::cos(static_cast<double>(a)), 2e-7) << a;
    EXPECT_NEAR(s, std::sin(static_cast<double>(a)), 2e-7) << a;
  }
}

// The damped oscillator in double precision, solved independently.
struct Reference {
  double x, v;
};

Reference reference(double duration, double bounce, double x0, double v0, double t) {
  double w = 2.0 * M_PI / duration;
  // Bounce to damping ratio: 0.4 gives 0.6, 0 gives 1 and -0.5 gives 1 / 0.5 = 2.
  double z = bounce >= 0 ? 1.0 - bounce : 1.0 / (1.0 + bounce);
  // Near 1 both other forms divide by a root close to zero, so the limit form takes over.
  if (std::fabs(z - 1.0) < 1e-4) {
    double c = v0 + w * x0;
    double e = std::exp(-w * t);
    return {(x0 + c * t) * e, (v0 - w * c * t) * e};
  }
  if (z < 1) {
    double wd = w * std::sqrt(1 - z * z);
    double s = z * w;
    // Chosen so that the velocity at t = 0, which is -s * x0 + b * wd, equals v0.
    double b = (v0 + s * x0) / wd;
    double e = std::exp(-s * t);
    double x = e * (x0 * std::cos(wd * t) + b * std::sin(wd * t));
    double v = -s * x + e * (-x0 * wd * std::sin(wd * t) + b * wd * std::cos(wd * t));
    return {x, v};
  }
  double q = std::sqrt(z * z - 1);
  double r1 = -w * (z - q), r2 = -w * (z + q);
  // Solves a + b = x0 and a * r1 + b * r2 = v0.
  double b = (v0 - r1 * x0) / (r2 - r1), a = x0 - b;
  return {a * std::exp(r1 * t) + b * std::exp(r2 * t),
          a * r1 * std::exp(r1 * t) + b * r2 * std::exp(r2 * t)};
}

struct SpringCase {
  const char* name;
  float duration, bounce, from, velocity, goal;
};

TEST(SpringSample, MatchesDoubleReferenceInEveryRegime) {
  const SpringCase cases[] = {
      {"under", 0.5f, 0.4f, 0.0f, 0.0f, 100.0f},
      {"under kicked", 0.3f, 0.8f, 10.0f, -400.0f, 10.0f},
      {"critical", 0.4f, 0.0f, 100.0f, 50.0f, 0.0f},
      {"critical fast", 0.1f, 0.00005f, -5.0f, 0.0f, 5.0f},
      {"over", 0.6f, -0.5f, 0.0f, 0.0f, 1.0f},
      {"over kicked", 1.0f, -0.9f, 3.0f, 30.0f, -2.0f},
  };
  for (const SpringCase& c : cases) {
    // Scales the tolerance to the size of the motion: the first case gives 100 + 0 + 1 = 101, so
    // about 0.002 for the position.
    double amplitude = std::fabs(c.from - c.goal) + std::fabs(c.velocity) * c.duration + 1.0;
    for (float t : {0.0f, 0.016f, 0.05f, 0.1f, 0.25f, 0.5f, 1.0f, 2.0f, 5.0f}) {
      auto [x, v] = spring_sample(c.duration, c.bounce, c.from, c.velocity, c.goal, t);
      Reference r = reference(c.duration, c.bounce, c.from - c.goal, c.velocity, t);
      EXPECT_NEAR(x, c.goal + r.x, 2e-5 * amplitude) << c.name << " t=" << t;
      double w = 2.0 * M_PI / c.duration;
      EXPECT_NEAR(v, r.v, 2e-5 * amplitude * w) << c.name << " t=" << t;
    }
    // Long after settling the spring sits on its goal.
    auto [x, v] = spring_sample(c.duration, c.bounce, c.from, c.velocity, c.goal, 1000.0f);
    EXPECT_NEAR(x, c.goal, 1e-4) << c.name;
    EXPECT_NEAR(v, 0.0f, 1e-4) << c.name;
  }
}

TEST(SpringSample, BranchSelection) {
  EXPECT_EQ(spring_params(1, 0).branch, SpringBranch::Critical);
  EXPECT_EQ(spring_params(1, 0.00005f).branch, SpringBranch::Critical);
  EXPECT_EQ(spring_params(1, 0.0001f).branch, SpringBranch::Underdamped);
  EXPECT_EQ(spring_params(1, -0.5f).zeta, 2.0f);
  EXPECT_EQ(spring_params(1, -0.5f).branch, SpringBranch::Overdamped);
  // NaN is neither above nor below anything, so the order of the branch tests decides where it
  // lands.
  EXPECT_EQ(spring_params(1, std::nanf("")).branch, SpringBranch::Overdamped);
}

TEST(SpringSample, RestInfinityAndBadTimes) {
  for (float t : {0.0f, 0.3f, 10.0f}) {
    auto r = spring_sample(0.4f, 0.3f, 7.0f, 0.0f, 7.0f, t);
    EXPECT_EQ(r[0], 7.0f);
    EXPECT_EQ(r[1], 0.0f);
  }
  // Multiplying an infinite time by a decay of zero gives NaN; the result has to be the goal
  // itself.
  auto inf = spring_sample(0.4f, 0.3f, 0.0f, 5.0f, 9.0f, kInf);
  EXPECT_EQ(inf[0], 9.0f);
  EXPECT_EQ(inf[1], 0.0f);
  // Negative and NaN times count as 0 and give back the starting state.
  for (float t : {-1.0f, std::nanf("")}) {
    auto r = spring_sample(0.4f, 0.3f, 2.0f, 5.0f, 9.0f, t);
    EXPECT_NEAR(r[0], 2.0f, 1e-5);
    EXPECT_NEAR(r[1], 5.0f, 1e-4);
  }
  // The jump convention lands exactly once omega0 * t passes 87.
  auto jump = spring_sample(1e-6f, 0.0f, 0.0f, 0.0f + 1.0f, 50.0f, 20e-6f);
  // Here 2π / 1e-6 * 20e-6 is about 126, well past 87.
  EXPECT_EQ(jump[0], 50.0f);
}

// One prepared step carries a lane along step after step exactly as
// sampling the spring afresh at every step would.
TEST(SpringStep, ReusedStepMatchesSamplingEveryStep) {
  const SpringCase cases[] = {
      {"under", 0.5f, 0.4f, 0.0f, 0.0f, 100.0f},
      {"critical", 0.4f, 0.0f, 100.0f, 50.0f, 0.0f},
      {"over kicked", 1.0f, -0.9f, 3.0f, 30.0f, -2.0f},
  };
  for (const SpringCase& c : cases) {
    // The odd times are included because a prepared step must treat them just as a direct call
    // does. A NaN in a result would fail too, as it equals nothing.
    for (float t : {1.0f / 240.0f, 0.0033333f, 0.05f, -1.0f, std::nanf(""), kInf}) {
      const SpringStep step = spring_step(c.duration, c.bounce, t);
      float x = c.from;
      float v = c.velocity;
      for (int i = 0; i < 50; ++i) {
        const auto fresh = spring_sample(c.duration, c.bounce, x, v, c.goal, t);
        const auto reused = spring_sample(step, x, v, c.goal);
        ASSERT_EQ(fresh[0], reused[0]) << c.name << " t=" << t << " step " << i;
        ASSERT_EQ(fresh[1], reused[1]) << c.name << " t=" << t << " step " << i;
        x = fresh[0];
        v = fresh[1];
      }
    }
  }
}

TEST(SpringParamsDeath, OutOfRangeStops) {
  for (float d : {0.0f, -1.0f, 10000.0f, std::nanf("")}) {
    EXPECT_DEATH(check_spring(d, 0.0f), "spring duration must be positive seconds");
  }
  for (float b : {1.0f, -1.0f, std::nanf("")}) {
    // The pattern is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(check_spring(1.0f, b), "spring bounce must be in \\(-1, 1\\)");
  }
  check_spring(2.0f, 0.99f);
}

}  // namespace
}  // namespace tarn
