/*
 * Steps SpringFollower through retargeting, settling, pinning, speed limits and boost, then checks
 * that a shared FollowerStep gives the same motion as separate steps. The usual order is to set
 * the fields, call retarget where a jump or pin is wanted, and step at a fixed dt. Several tests
 * write internal state such as elapsed or pin_pending directly, to reach one phase without
 * stepping up to it.
 */
#include "tarn-motion/follower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tarn-motion/spring.h"

namespace tarn {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Assigns the goal directly, bypassing retarget, so no pin or backward jump is set up.
SpringFollower follower(float position, float goal) {
  SpringFollower f;
  f.duration = 0.3f;
  f.position = position;
  f.goal = goal;
  return f;
}

TEST(SpringFollower, RetargetThreshold) {
  SpringFollower f = follower(0, 10);
  // A change of about 0.00005 is ignored while one of about 0.0002 is taken, so tiny goal jitter
  // does not disturb the follower.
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
  // From 0.05 away at speed 1, the coarse rule snaps to the goal and clears the velocity in one
  // step.
  EXPECT_EQ(coarse.position, 100.0f);
  EXPECT_EQ(coarse.velocity, 0.0f);

  SpringFollower fine = follower(99.95f, 100);
  fine.velocity = 1;
  // Setting min_duration is the sole difference from the coarse follower, and it is enough to stop
  // the early snap.
  fine.min_duration = 0.1f;
  fine.step(kDt, 0.3f, 0, config, false);
  EXPECT_LT(fine.position, 100.0f);
}

TEST(SpringFollower, BackwardJumpAndPins) {
  FollowerConfig config;
  SpringFollower back = follower(300, 300);
  back.floor = 100;
  back.retarget(50);
  // Moving back from 300 to 50 first jumps to the floor at 100, leaving a distance of 50 to
  // travel.
  EXPECT_EQ(back.position, 100.0f);
  EXPECT_EQ(back.distance, 50.0f);

  SpringFollower up = follower(100, 100);
  up.floor = 150;
  up.retarget(400);
  ASSERT_TRUE(up.pin_pending);
  // The pin is the larger of floor and current position: 150 here, 100 for the follower further
  // down whose floor is 50.
  EXPECT_EQ(up.pin, 150.0f);
  int steps = 0;
  // The limit of 600 steps, 10 s of motion, ends the loop even if the pin is never released.
  while (up.pin_pending && steps++ < 600) {
    up.step(kDt, 0.3f, 0, config, false);
    // Checked again after the step, because the step that releases the pin lands on 400, beyond
    // the 150 bound.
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
    // Cleared so the follower ramps towards 2000 instead of jumping there from its pin.
    f.pin_pending = 0;
    float ramp_time = 0;
    for (int i = 0; i < 200 && f.position < f.goal; ++i) {
      // Taken before the step, since the limits depend on the distance at its start.
      float diff = f.goal - f.position;
      f.step(kDt, 0.3f, 0, config, gentle);
      ramp_time += kDt;
      // Zero velocity means the follower has settled, and the lower speed bound no longer applies.
      if (f.velocity == 0.0f) break;
      float g = std::fmin(ramp_time / 0.15f, 1.0f);
      float cap = gentle ? 450.0f : (diff > 240 ? 960.0f : 690.0f);
      // The square root is a braking limit that takes over near the goal: below 76.8 units for the
      // 960 cap, about 39.7 for 690 and about 16.9 for 450.
      EXPECT_LE(f.velocity, std::fmin(std::sqrt(12000.0f * diff), cap) + 1e-3f);
      // The minimum speed climbs from 0 to 8 over the first 0.15 s, which is 9 steps, unless
      // braking demands less.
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

// The capped spring opens at 112.5 per second and its limit grows as
// e^(28.2 t) until the speed cap takes over, about 0.08 s in; from then on the
// spring's own move is taken.
TEST(SpringFollower, CappedSpringOpensThenFollowsItsSpring) {
  const FollowerConfig config;
  constexpr float kStep = 1.0f / 240.0f;
  SpringFollower free = follower(0, 1000);
  free.mode = 2;
  // One step of the bare spring from rest at 0 towards 1000, used as the reference for the late
  // cases.
  const float spring_move = spring_sample(0.3f, 0, 0, 0, 1000, kStep)[0];
  const struct {
    float elapsed;
    float move;
  } cases[] = {
      {0.0f, 112.5f * kStep},
      {0.05f, 112.5f * std::exp(28.2f * 0.05f) * kStep},
      {0.1f, spring_move},
      {5.0f, spring_move},
  };
  for (const auto& c : cases) {
    SpringFollower f = free;
    // Places the follower on the limit curve directly: at 0.05 s the limit is about 461 per
    // second, or 1.92 units in this step.
    f.elapsed = c.elapsed;
    f.step(kStep, 0.3f, 0, config, false);
    EXPECT_FLOAT_EQ(f.position, c.move) << "elapsed " << c.elapsed;
    EXPECT_EQ(f.elapsed, c.elapsed + kStep);
  }
}

// One step shared by followers of different springs and kinds, taken in
// turns, moves each exactly as stepping it on its own does.
TEST(FollowerStep, SharedStepMatchesStepsOfTheirOwn) {
  const FollowerConfig config{.slack_max = 40, .slack_min = 2, .slack_decay = 30};
  std::vector<SpringFollower> kinds;
  SpringFollower own = follower(0, 120);
  own.bounce = 0.3f;
  kinds.push_back(own);
  SpringFollower other = follower(200, 40);
  other.duration = 0.5f;
  other.bounce = -0.4f;
  kinds.push_back(other);
  SpringFollower capped = follower(10, 300);
  capped.mode = 2;
  capped.min_duration = 0.45f;
  kinds.push_back(capped);
  // Copies the capped follower, so the scaled flag and distance are what set the two apart.
  SpringFollower scaled = capped;
  scaled.scaled = 1;
  scaled.distance = 900;
  kinds.push_back(scaled);
  SpringFollower ramp = follower(0, 500);
  ramp.ramp = 1;
  ramp.growth = 1;
  ramp.boost = 30;
  kinds.push_back(ramp);
  kinds.push_back(follower(75, 75));

  for (const float dt : {1.0f / 240.0f, 1.0f / 60.0f}) {
    // Both sets are copied afresh for each dt, so every run starts from the same state.
    std::vector<SpringFollower> alone = kinds;
    std::vector<SpringFollower> shared = kinds;
    FollowerStep step(dt, 0.3f, 0.1f, config, false);
    for (int i = 0; i < 120; ++i) {
      for (std::size_t k = 0; k < kinds.size(); ++k) {
        alone[k].step(dt, 0.3f, 0.1f, config, false);
        // Taking turns makes the shared step switch springs on nearly every call; anything carried
        // over from the previous follower would break the exact comparisons.
        step.advance(shared[k]);
        ASSERT_EQ(shared[k].position, alone[k].position) << "kind " << k << " step " << i;
        ASSERT_EQ(shared[k].velocity, alone[k].velocity) << "kind " << k << " step " << i;
        ASSERT_EQ(shared[k].slack, alone[k].slack) << "kind " << k << " step " << i;
        ASSERT_EQ(shared[k].boost, alone[k].boost) << "kind " << k << " step " << i;
      }
    }
  }
}

// A follower resting on its goal stays there untouched, its clocks
// included; coming to rest still drops its ramp, and its lead unless a
// backward jump left it.
TEST(FollowerStep, RestingFollowerOnlyDropsItsRestFlags) {
  const struct {
    const char* name;
    std::uint8_t growth;
    std::uint8_t backwards;
    std::uint32_t ramp_after;
    LeadMode lead_after;
  } cases[] = {
      {"plain", 0, 0, 0, LeadMode::None},
      {"backwards keeps its lead", 0, 1, 0, LeadMode::Linear},
      {"growth keeps its ramp", 1, 0, 1, LeadMode::None},
  };
  for (const auto& c : cases) {
    SpringFollower f = follower(48, 48);
    f.growth = c.growth;
    f.backwards = c.backwards;
    f.ramp = 1;
    f.ramp_time = 0.2f;
    // Nonzero clocks let the checks tell an untouched clock from one that was reset.
    f.elapsed = 0.7f;
    f.lead_mode = LeadMode::Linear;
    FollowerStep step(1.0f / 240.0f, 0.3f, 0, FollowerConfig{}, false);
    for (int i = 0; i < 10; ++i)
      step.advance(f);
    EXPECT_EQ(f.position, 48.0f) << c.name;
    EXPECT_EQ(f.velocity, 0.0f) << c.name;
    EXPECT_EQ(f.elapsed, 0.7f) << c.name;
    EXPECT_EQ(f.ramp_time, 0.2f) << c.name;
    EXPECT_EQ(f.ramp, c.ramp_after) << c.name;
    EXPECT_EQ(f.lead_mode, c.lead_after) << c.name;
  }
}

TEST(SpringFollower, BadSpringStops) {
  FollowerConfig config;
  SpringFollower f = follower(0, 10);
  EXPECT_DEATH(f.step(kDt, 0.3f, 1.0f, config, false), "spring bounce must be in");
  // The death check above ran in a child process, so f is unchanged here; a scale of 1e6 makes the
  // 0.3 s duration 300000 s, which is rejected.
  config.duration_scale = 1e6f;
  EXPECT_DEATH(f.step(kDt, 0.3f, 0, config, false), "spring duration must be positive seconds");
}

}  // namespace
}  // namespace tarn
