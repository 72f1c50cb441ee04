/*
 * Checks how targets of three kinds (set, follow, tween) are written to a scene's channels, and
 * how a run of new rows shares one growth motion. The writers choose between the element's spring
 * and an alternative one, clamp where the channel needs it and set the value directly when there
 * is no spring. A growth run moves a single follower over the summed row heights and deals its
 * position out to the rows in order. Scene tests write a target, run frames by hand and then read
 * the value or the goal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tarn/runtime/motion/channel_targets.h"
#include "tarn/runtime/motion/growth_run.h"

namespace tarn {
namespace {

constexpr NodeId kTargetOwner = 7;
// The first number is the duration and the second the bounce. The tests wait far less than two
// seconds, so a value that has arrived cannot have used kSlow; 1e-6 is treated as a jump.
constexpr SpringDesc kSlow{2.0f, 0.0f};
constexpr SpringDesc kQuick{0.05f, 0.0f};
constexpr SpringDesc kJump{1e-6f, 0.0f};

struct TargetScene {
  TargetScene() {
    NodeInit init;
    init.frame = Rect{0, 0, 10, 10};
    scene.insert_node(kTargetOwner, std::nullopt, init, PresenceRecord{}, 0);
  }
  void run_for(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60.0) {
      now += 1.0 / 60.0;
      scene.advance_time(now);
      scene.step();
    }
  }
  // The channel must already have a value, as the optional is dereferenced unchecked.
  [[nodiscard]] float value(PropId channel) const {
    return (*scene.value(kTargetOwner, channel))[0];
  }
  // A missing goal reads as -1, which no test expects, so it shows up as a failure.
  [[nodiscard]] float goal(PropId channel) const {
    return scene.store().goal_scalar(kTargetOwner, channel).value_or(-1.0f);
  }
  Scene scene;
  double now = 0;
};

// A tween brings its own duration and takes only the bounce from a spring: the alternative if
// there is one, otherwise the element's. So {0.3, 0.2} with a duration of 0.5 becomes spring(0.5,
// 0.2). The jump test looks at the chosen spring, not at the tween's duration, which is why a zero
// duration is raised to 1e-4 and remains a spring.
TEST(ChannelTargets, TweenSpecs) {
  struct Case {
    const char* name;
    ChannelSprings springs;
    double duration;
    MotionSpec expected;
  };
  const std::vector<Case> cases = {
      {"the element's spring",
       {SpringDesc{0.3f, 0.2f}, std::nullopt},
       0.5,
       MotionSpec::spring(0.5f, 0.2f)},
      {"the alternative spring wins",
       {SpringDesc{0.3f, 0.2f}, SpringDesc{0.4f, 0.1f}},
       0.5,
       MotionSpec::spring(0.5f, 0.1f)},
      {"the jump spring jumps", {kJump, std::nullopt}, 0.5, MotionSpec::jump()},
      {"an alternative jump spring jumps", {kSlow, kJump}, 0.5, MotionSpec::jump()},
      {"a zero duration takes 1e-4", {kSlow, std::nullopt}, 0.0, MotionSpec::spring(1e-4f, 0.0f)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tween_spec(c.springs, c.duration), c.expected) << c.name;
}

// The direction picks the spring: falling uses the alternative, rising the element's own. With the
// two swapped, the fall would still be under way after half a second and the rise would be over.
TEST(ChannelTargets, OpacityFallsWithTheAlternativeSpringAndRisesWithTheElements) {
  const ChannelSprings springs{kSlow, kQuick};
  TargetScene f;
  apply_opacity_target(f.scene, kTargetOwner, prop::kOpacity, springs, FollowTarget<float>{0.3f});
  f.run_for(0.5);
  EXPECT_NEAR(f.value(prop::kOpacity), 0.3f, 1e-3f) << "from 1 to 0.3: the quick spring";
  apply_opacity_target(f.scene, kTargetOwner, prop::kOpacity, springs, FollowTarget<float>{1.0f});
  f.run_for(0.5);
  EXPECT_LT(f.value(prop::kOpacity), 0.9f) << "from 0.3 to 1: the slow spring";
  EXPECT_EQ(f.goal(prop::kOpacity), 1.0f);
}

TEST(ChannelTargets, ScalarWritersClampAndSetWithoutASpring) {
  struct Case {
    const char* name;
    bool opacity;
    ChannelTarget<float> target;
    ChannelSprings springs;
    float goal;
  };
  // Opacity is held within 0 to 1, for a tween's end value too (3 becomes 1). Scale has only the
  // lower bound here: -2 becomes 0, while 1.5 and 2 pass unchanged.
  const std::vector<Case> cases = {
      {"opacity set above 1", true, SetTarget<float>{1.5f}, {}, 1.0f},
      {"opacity follow below 0", true, FollowTarget<float>{-0.5f}, {kSlow, std::nullopt}, 0.0f},
      {"opacity tween end", true, TweenTarget<float>{0.2, 0.1f, 3.0f}, {kSlow, std::nullopt}, 1.0f},
      {"scale set below 0", false, SetTarget<float>{-2.0f}, {}, 0.0f},
      {"scale follow without a spring sets", false, FollowTarget<float>{1.5f}, {}, 1.5f},
      {"scale tween without a spring sets the end",
       false,
       TweenTarget<float>{0.2, 0.5f, 2.0f},
       {},
       2.0f},
  };
  for (const Case& c : cases) {
    TargetScene f;
    if (c.opacity) {
      apply_opacity_target(f.scene, kTargetOwner, prop::kOpacity, c.springs, c.target);
    } else {
      apply_scalar_target(f.scene, kTargetOwner, prop::kScale, ValueKind::Scale, c.springs,
                          c.target);
    }
    const PropId channel = c.opacity ? prop::kOpacity : prop::kScale;
    // With a spring the value has not moved yet, so the clamp shows in the goal; without one there
    // is no animation and the value itself must be right.
    if (c.springs.spring) {
      EXPECT_EQ(f.goal(channel), c.goal) << c.name;
    } else {
      EXPECT_EQ(f.value(channel), c.goal) << c.name << ": set at once";
    }
  }
}

// The start value in the target is where the tween begins, and its 0.25 s replaces the spring's
// two seconds. At 0.6 s the blur is close to 8, which kSlow could not reach.
TEST(ChannelTargets, TweensRunWithTheirSpecFromTheStart) {
  TargetScene f;
  apply_scalar_target(f.scene, kTargetOwner, prop::kBlur, ValueKind::Blur, {kSlow, std::nullopt},
                      TweenTarget<float>{0.25, 4.0f, 8.0f});
  EXPECT_EQ(f.goal(prop::kBlur), 8.0f);
  f.run_for(0.6);
  EXPECT_NEAR(f.value(prop::kBlur), 8.0f, 0.05f) << "the tween's duration, not the slow spring's";

  TargetScene jump;
  apply_scalar_target(jump.scene, kTargetOwner, prop::kBlur, ValueKind::Blur, {kSlow, kJump},
                      TweenTarget<float>{0.25, 4.0f, 8.0f});
  // Exactly one frame: the loop's second check compares 1/60 with 1/60 and stops.
  jump.run_for(1.0 / 60.0);
  EXPECT_EQ(jump.value(prop::kBlur), 8.0f) << "a jump lands at once";
}

TEST(ChannelTargets, PairAndColourWriters) {
  TargetScene f;
  apply_pair_target(f.scene, kTargetOwner, prop::kOffset, ValueKind::Geometry, {},
                    SetTarget<PairValue>{{3.0f, -4.0f}});
  EXPECT_EQ(*f.scene.value(kTargetOwner, prop::kOffset), (std::array<float, 2>{3.0f, -4.0f}))
      << "no clamp on pairs";
  apply_pair_target(f.scene, kTargetOwner, prop::kOffset, ValueKind::Geometry,
                    {kQuick, std::nullopt}, FollowTarget<PairValue>{{10.0f, 20.0f}});
  f.run_for(0.5);
  const std::array<float, 2> pair = *f.scene.value(kTargetOwner, prop::kOffset);
  EXPECT_NEAR(pair[0], 10.0f, 1e-2f);
  EXPECT_NEAR(pair[1], 20.0f, 1e-2f);

  const Color red{1.0f, 0.0f, 0.0f, 1.0f};
  const Color blue{0.0f, 0.0f, 1.0f, 1.0f};
  apply_color_target(f.scene, kTargetOwner, prop::kFill, {}, SetTarget<Color>{red});
  EXPECT_NEAR(f.scene.color(kTargetOwner, prop::kFill)->r, 1.0f, 1e-4f);
  EXPECT_NEAR(f.scene.color(kTargetOwner, prop::kFill)->b, 0.0f, 1e-4f);
  // After 0.1 s of a two-second spring red is still fading, so the next write meets a running
  // animation and has to replace it.
  apply_color_target(f.scene, kTargetOwner, prop::kFill, {kSlow, std::nullopt},
                     FollowTarget<Color>{blue});
  f.run_for(0.1);
  EXPECT_GT(f.scene.color(kTargetOwner, prop::kFill)->r, 0.05f) << "still on its way";
  apply_color_target(f.scene, kTargetOwner, prop::kFill, {}, TweenTarget<Color>{0.2, red, blue});
  EXPECT_NEAR(f.scene.color(kTargetOwner, prop::kFill)->b, 1.0f, 1e-4f)
      << "no spring: the end at once";
}

// Ids start at 100 to match kRowIds, and the position lookup in the last test subtracts 100 again.
GrowthRows new_rows(const std::vector<float>& targets) {
  GrowthRows rows;
  for (std::size_t i = 0; i < targets.size(); ++i)
    rows[100 + i] = GrowthRow{0.0f, 0.0f, targets[i], 0.0f, 0, SpringDesc{0.3f, 0.0f}};
  return rows;
}

const std::vector<std::uint64_t> kRowIds = {100, 101, 102};

// The follower runs from 0 to 20 + 30 + 10 = 60. At 35 the first row takes its full 20, the second
// the remaining 15 of its 30, and the third nothing. Only the second is growing, so it alone
// carries the velocity.
TEST(GrowthRuns, RowsFillInOrderAndOnlyTheGrowingRowCarriesTheMotion) {
  GrowthRows rows = new_rows({20.0f, 30.0f, 10.0f});
  std::optional<GrowthRun> run = GrowthRun::build(kRowIds, rows);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->follower.position, 0.0f);
  EXPECT_EQ(run->follower.goal, 60.0f);
  EXPECT_EQ(run->capacities, (std::vector<float>{20.0f, 30.0f, 10.0f}));
  run->follower.position = 35.0f;
  run->follower.velocity = 120.0f;
  // With zero for the first two arguments the follower stays at 35 and the call just deals out
  // heights. It returns the height added, here all 35, since the rows stood at 0.
  EXPECT_EQ(run->advance(0, 0.0f, SpringDesc{0.3f, 0.0f}, rows), 35.0f);
  EXPECT_EQ(rows[100].height, 20.0f);
  EXPECT_EQ(rows[101].height, 15.0f);
  EXPECT_EQ(rows[102].height, 0.0f);
  EXPECT_EQ(rows[100].velocity, 0.0f) << "full";
  EXPECT_EQ(rows[101].velocity, 120.0f);
  EXPECT_EQ(rows[102].velocity, 0.0f) << "not begun";
}

TEST(GrowthRuns, ARunUnrollsToItsTargets) {
  GrowthRows rows = new_rows({20.0f, 30.0f, 10.0f});
  std::optional<GrowthRun> run = GrowthRun::build(kRowIds, rows);
  ASSERT_TRUE(run);
  float gained = 0.0f;
  // Each call returns only what it added, so the sum ends at the total of the targets. The sum
  // gets a tolerance for 120 rounded additions, but the rows must land exactly on their targets.
  for (int frame = 0; frame < 120; ++frame)
    gained += run->advance(4, 0.0005f, SpringDesc{0.3f, 0.0f}, rows);
  EXPECT_NEAR(gained, 60.0f, 1e-3f);
  EXPECT_EQ(rows[100].height, 20.0f);
  EXPECT_EQ(rows[101].height, 30.0f);
  EXPECT_EQ(rows[102].height, 10.0f);
}

// build gives nothing for an empty list, for an id without a record, or when the first row is
// marked to grow alone. The caller must test the optional before using it.
TEST(GrowthRuns, NoRunWithoutRecordsOrForRowsThatGrowAlone) {
  GrowthRows rows = new_rows({20.0f, 30.0f});
  EXPECT_FALSE(GrowthRun::build({100, 101, 555}, rows)) << "a row without a record";
  EXPECT_FALSE(GrowthRun::build({}, rows));
  rows[100].kind = GrowthRow::kGrowsAlone;
  EXPECT_FALSE(GrowthRun::build({100, 101}, rows));
  EXPECT_TRUE(GrowthRun::build({101, 100}, rows)) << "only the first row's kind counts";
}

TEST(GrowthRuns, ChecksDissolveRunsWhoseTargetsChangeOrWhoseRowsPartBy) {
  struct Case {
    const char* name;
    float target_change;
    std::vector<std::uint64_t> positions;
    bool kept;
  };
  // The limit for a changed target lies between 0.00005 and 0.0002, so rounding noise does not
  // break a run. Positions must rise by exactly one in the run's order: a gap (5, 7) and a swap
  // (5, 4) both end it.
  const std::vector<Case> cases = {
      {"unchanged and adjacent", 0.0f, {4, 5, 6}, true},
      {"a target moved by 0.00005", 0.00005f, {4, 5, 6}, true},
      {"a target moved by 0.0002", 0.0002f, {4, 5, 6}, false},
      {"a row was inserted between", 0.0f, {4, 5, 7}, false},
      {"reordered", 0.0f, {5, 4, 6}, false},
  };
  for (const Case& c : cases) {
    GrowthRows rows = new_rows({20.0f, 30.0f, 10.0f});
    std::optional<GrowthRun> run = GrowthRun::build(kRowIds, rows);
    ASSERT_TRUE(run);
    run->follower.position = 35.0f;
    run->follower.velocity = 90.0f;
    run->advance(0, 0.0f, SpringDesc{0.3f, 0.0f}, rows);
    // Changed after the build, so the run still remembers the old target of 10 and check can see
    // the difference.
    rows[102].target += c.target_change;
    const auto position_of = [&](std::uint64_t id) -> std::optional<std::uint64_t> {
      return c.positions[id - 100];
    };
    // check takes the optional itself and empties it when the run no longer holds, so nothing may
    // use the run after a false result.
    EXPECT_EQ(GrowthRun::check(run, position_of, rows), c.kept) << c.name;
    EXPECT_EQ(run.has_value(), c.kept) << c.name;
    if (!c.kept) {
      // At 35 the second row is half grown. It keeps the speed of 90 when the run ends, so it can
      // carry on alone without a jolt.
      EXPECT_EQ(rows[101].velocity, 90.0f) << c.name << ": the half-grown row goes on";
      EXPECT_EQ(rows[100].velocity, 0.0f) << c.name << ": the full row rests";
    }
  }
}

}  // namespace
}  // namespace tarn
