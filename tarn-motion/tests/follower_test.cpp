#include "tarn-motion/follower.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarn {
namespace {

constexpr float kDt = 1.0f / 60.0f;

SpringFollower follower(float position, float goal) {
  SpringFollower f;
  f.duration = 0.3f;
  f.position = position;
  f.goal = goal;
  return f;
}

TEST(SpringFollower, RetargetThreshold) {
  SpringFollower f = follower(0, 10);
  f.retarget(10.00005f);
  EXPECT_EQ(f.goal, 10.0f);
  f.retarget(10.0002f);
  EXPECT_EQ(f.goal, 10.0002f);
}

TEST(SpringFollower, CoarseAndFineSettling) {
  FollowerConfig config;
  SpringFollower coarse = follower(99.95f, 100);
  coarse.velocity = 1;
  coarse.step(kDt, 0.3f, 0, config, false);
  EXPECT_EQ(coarse.position, 100.0f);
  EXPECT_EQ(coarse.velocity, 0.0f);

  SpringFollower fine = follower(99.95f, 100);
  fine.velocity = 1;
  fine.min_duration = 0.1f;
  fine.step(kDt, 0.3f, 0, config, false);
  EXPECT_LT(fine.position, 100.0f);
}

TEST(SpringFollower, BackwardJumpAndPins) {
  FollowerConfig config;
  SpringFollower back = follower(300, 300);
  back.floor = 100;
  back.retarget(50);
  EXPECT_EQ(back.position, 100.0f);
  EXPECT_EQ(back.distance, 50.0f);

  SpringFollower up = follower(100, 100);
  up.floor = 150;
  up.retarget(400);
  ASSERT_TRUE(up.pin_pending);
  EXPECT_EQ(up.pin, 150.0f);
  int steps = 0;
  while (up.pin_pending && steps++ < 600) {
    up.step(kDt, 0.3f, 0, config, false);
    if (up.pin_pending) {
      EXPECT_LE(up.position, 150.0f);
    }
  }
  EXPECT_EQ(up.position, 400.0f);
  EXPECT_EQ(up.velocity, 0.0f);

  SpringFollower low = follower(100, 100);
  low.floor = 50;
  low.retarget(400);
  EXPECT_EQ(low.pin, 100.0f);
  low.step(kDt, 0.3f, 0, config, false);
  EXPECT_EQ(low.position, 400.0f);
}

TEST(SpringFollower, GrowthRampSpeedLimits) {
  FollowerConfig config;
  for (bool gentle : {false, true}) {
    SpringFollower f = follower(0, 0);
    f.ramp = 1;
    f.retarget(2000);
    f.pin_pending = 0;
    float ramp_time = 0;
    for (int i = 0; i < 200 && f.position < f.goal; ++i) {
      float diff = f.goal - f.position;
      f.step(kDt, 0.3f, 0, config, gentle);
      ramp_time += kDt;
      if (f.velocity == 0.0f) break;
      float g = std::fmin(ramp_time / 0.15f, 1.0f);
      float cap = gentle ? 450.0f : (diff > 240 ? 960.0f : 690.0f);
      EXPECT_LE(f.velocity, std::fmin(std::sqrt(12000.0f * diff), cap) + 1e-3f);
      EXPECT_GE(f.velocity + 1e-4f, std::fmin(8.0f * g, std::sqrt(12000.0f * diff)));
    }
  }
}

TEST(SpringFollower, BoostDecays) {
  FollowerConfig config;
  SpringFollower f = follower(0, 0);
  f.growth = 1;  // without growth a resting follower drops its boost at once
  f.boost = 100;
  for (int i = 0; i < 21; ++i)
    f.step(kDt, 0.3f, 0, config, false);  // 0.35 s
  EXPECT_NEAR(f.boost, 50.0f, 1.0f);
}

TEST(SpringFollower, BadSpringStops) {
  FollowerConfig config;
  SpringFollower f = follower(0, 10);
  EXPECT_DEATH(f.step(kDt, 0.3f, 1.0f, config, false), "spring bounce must be in");
  config.duration_scale = 1e6f;
  EXPECT_DEATH(f.step(kDt, 0.3f, 0, config, false), "spring duration must be positive seconds");
}

}  // namespace
}  // namespace tarn
