/*
 * Feeds hand-built scopes and target descriptions to plan_layers and compares the resulting
 * placements and steps with lists written out by hand, so no GPU device is involved. Small
 * builders make the scopes and targets, and a table combines them with the three places a target
 * can come from: the slots, the kept caches and the spares. Shorter tests then look at single
 * assignments that the table does not compare. The last one calls describe_target directly to show
 * that a reference to an empty slot ends the process.
 */
#include "tarn/render/layer_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::render {
namespace {

// A drawn top-level scope over [x, x + w) × [y, y + h) with content.
LayerScope plan_scope_of(float w, float h, float opacity = 0.5f) {
  LayerScope scope;
  scope.bounds = {0.0f, 0.0f, w, h};
  scope.visible_region = scope.bounds;
  scope.clip = kUnboundedClip;
  // The default of 0.5 makes a visible scope need a target of its own; a scope with opacity 1 and
  // no cache is drawn in place instead.
  scope.opacity = opacity;
  scope.start = 0;
  // A range of 0 to 2 counts as having content; cache_scope_of shortens it to 1 for an empty
  // cache.
  scope.end = 2;
  return scope;
}

LayerScope cache_scope_of(float w, float h, std::uint64_t a, std::uint64_t b, bool empty) {
  // Opacity is 1 so that caching is the sole reason for a target. When the cache can't be had, as
  // in the 4097 pixel row, the scope falls back to Inline.
  LayerScope scope = plan_scope_of(w, h, 1.0f);
  scope.cached = true;
  scope.key_a = a;
  scope.key_b = b;
  if (empty) scope.end = 1;
  return scope;
}

TargetInfo plan_target_of(std::uint32_t w, std::uint32_t h, std::uint64_t used = 1) {
  // The cost comes from the same target_cost the budget rows use, so a budget can be written as a
  // multiple of it. A smaller `used` means an older target.
  return {false, 0, 0, w, h, target_cost(w, h), used, 0, 0};
}

// A target in the kept pool: key_a finds it again for a scope, and key_b tells whether its picture
// is still current. Keys 7 and 9 against 7 and 9 give Claimed; 7 and 10 against 7 and 9 reuse the
// target but render again.
TargetInfo kept_of(std::uint32_t w, std::uint32_t h, std::uint64_t a, std::uint64_t b,
                   std::uint64_t used = 1) {
  TargetInfo info = plan_target_of(w, h, used);
  info.holds_cache = true;
  info.key_a = a;
  info.key_b = b;
  return info;
}

// One table row: the input scopes, the targets that exist before planning, the budget, and the
// placements and steps expected in exact order.
struct PlanCase {
  std::string name;
  std::vector<LayerScope> scopes;
  std::vector<std::optional<TargetInfo>> slots;
  std::vector<TargetInfo> kept;
  std::vector<TargetInfo> spare;
  std::uint64_t budget = kKeptCacheBudget;
  std::vector<LayerPlacement> placements;
  std::vector<PlanOp> steps;
};

TEST(LayerPlan, TargetsAreKeptTakenOrMadeByFitAndBudget) {
  using enum PlanStep;
  using P = LayerPlacement;
  // Pool numbers for Evict steps. Evict holds the pool in its second field and the index within
  // that pool in its third, while the other steps hold the slot in their second field and Create
  // adds width and height.
  constexpr std::uint32_t kKept = 0;
  constexpr std::uint32_t kSpare = 1;
  // Sizes decide most rows. 120 still fits 128, but 200 needs only 256, and 512 x 512 has four
  // times that area, so it is retired. A 30 pixel layer wants 64 x 64, and a 1024 x 64 spare has
  // sixteen times that area, so a new target is made. In the trimming row three equal caches meet
  // a budget for two, and index 1 goes because its `used` of 3 is the lowest.
  const PlanCase cases[] = {
      {"a layer growing from 100 to 120 keeps its 128 target",
       {plan_scope_of(120, 120)},
       {plan_target_of(128, 128)},
       {},
       {},
       kKeptCacheBudget,
       {P::Rendering},
       {{DropBlur, 0, 0, 0}}},
      {"one shrinking from 500 to 200 retires its target and takes a new 256 one",
       {plan_scope_of(200, 200)},
       {plan_target_of(512, 512)},
       {},
       {},
       kKeptCacheBudget,
       {P::Rendering},
       {{Retire, 0, 0, 0}, {Create, 0, 256, 256}, {DropBlur, 0, 0, 0}}},
      {"a 10 pixel layer makes a 64 pixel target",
       {plan_scope_of(10, 10)},
       {std::nullopt},
       {},
       {},
       kKeptCacheBudget,
       {P::Rendering},
       {{Create, 0, 64, 64}, {DropBlur, 0, 0, 0}}},
      {"a fitting spare is taken, one over twice the area is not",
       {plan_scope_of(100, 100), plan_scope_of(30, 30)},
       {std::nullopt, std::nullopt},
       {},
       {plan_target_of(128, 128), plan_target_of(1024, 64)},
       kKeptCacheBudget,
       {P::Rendering, P::Rendering},
       {{TakeSpare, 0, 0, 0}, {DropBlur, 0, 0, 0}, {Create, 1, 64, 64}, {DropBlur, 1, 0, 0}}},
      {"an opaque layer draws in place and gives its target to the spares",
       {plan_scope_of(100, 100, 1.0f)},
       {plan_target_of(128, 128)},
       {},
       {},
       kKeptCacheBudget,
       {P::Inline},
       {{Retire, 0, 0, 0}}},
      {"an unchanged cache is claimed from the kept pool",
       {cache_scope_of(100, 100, 7, 9, true)},
       {std::nullopt},
       {kept_of(128, 128, 7, 9)},
       {},
       kKeptCacheBudget,
       {P::Claimed},
       {{TakeKept, 0, 0, 0}}},
      {"a changed cache renders again into its kept target",
       {cache_scope_of(100, 100, 7, 10, false)},
       {std::nullopt},
       {kept_of(128, 128, 7, 9)},
       {},
       kKeptCacheBudget,
       {P::Rendering},
       {{TakeKept, 0, 0, 0}, {DropBlur, 0, 0, 0}}},
      {"a cache 4097 pixels wide is drawn as an ordinary layer",
       {cache_scope_of(4097, 10, 7, 10, false)},
       {std::nullopt},
       {kept_of(128, 128, 7, 9)},
       {},
       kKeptCacheBudget,
       {P::Inline},
       {{Evict, kKept, 0, 0}}},
      {"an empty cache over the budget is still claimed once",
       {cache_scope_of(100, 100, 7, 9, true)},
       {std::nullopt},
       {kept_of(128, 128, 7, 9)},
       {},
       1000,
       {P::Claimed},
       {{TakeKept, 0, 0, 0}}},
      {"kept caches nobody claims are trimmed to the budget, oldest first",
       {plan_scope_of(10, 10)},
       {std::nullopt},
       {kept_of(64, 64, 1, 1, 5), kept_of(64, 64, 2, 2, 3), kept_of(64, 64, 3, 3, 4)},
       {},
       2 * target_cost(64, 64),
       {P::Rendering},
       {{Create, 0, 64, 64}, {DropBlur, 0, 0, 0}, {Evict, kKept, 1, 0}}},
      {"spares past their limit go, oldest first",
       {plan_scope_of(64, 64, 1.0f)},
       {plan_target_of(2048, 1088, 9)},
       {},
       {plan_target_of(2048, 1024, 2)},
       kKeptCacheBudget,
       {P::Inline},
       {{Retire, 0, 0, 0}, {Evict, kSpare, 0, 0}}},
  };
  for (const PlanCase& c : cases) {
    std::vector<LayerScope> scopes = c.scopes;
    LayerPlan plan;
    // The settings are whether targets may be used at all, the budget for kept caches, and the
    // longest side a cache may have, which is why 4097 is one pixel too wide.
    plan_layers(scopes, {true, c.budget, 4096}, {c.slots, c.kept, c.spare}, plan);
    std::vector<LayerPlacement> placements;
    for (const LayerAssignment& a : plan.assignments)
      placements.push_back(a.placement);
    EXPECT_EQ(placements, c.placements) << c.name;
    // Steps are compared as an ordered list, so a Retire that moved behind its Create would fail
    // the row.
    EXPECT_EQ(plan.steps, c.steps) << c.name;
  }
}

// The table sees only the placement, Claimed; this test adds that the assignment is no longer
// marked as cached, and that its region is the scope's 100 x 100 and not the 128 x 128 of the
// target.
TEST(LayerPlan, AnEmptyCacheClaimedOverBudgetStopsBeingACache) {
  std::vector<LayerScope> scopes = {cache_scope_of(100, 100, 7, 9, true)};
  const std::vector<std::optional<TargetInfo>> slots = {std::nullopt};
  const std::vector<TargetInfo> kept = {kept_of(128, 128, 7, 9)};
  LayerPlan plan;
  plan_layers(scopes, {true, 1000, 4096}, {slots, kept, {}}, plan);
  ASSERT_EQ(plan.assignments[0].placement, LayerPlacement::Claimed);
  EXPECT_FALSE(plan.assignments[0].cached);
  EXPECT_EQ(plan.assignments[0].region, (Vec4{0, 0, 100, 100}));
}

// At opacity 0.5 the first scope would normally get a target. With targets turned off it is
// Inline, the scope of zero width is Culled, and the target left in slot 0 is still retired.
TEST(LayerPlan, WithoutTargetsEveryVisibleScopeDrawsInPlace) {
  std::vector<LayerScope> scopes = {plan_scope_of(50, 50), plan_scope_of(0, 50)};
  const std::vector<std::optional<TargetInfo>> slots = {plan_target_of(64, 64), std::nullopt};
  LayerPlan plan;
  plan_layers(scopes, {false, kKeptCacheBudget, 4096}, {slots, {}, {}}, plan);
  EXPECT_EQ(plan.assignments[0].placement, LayerPlacement::Inline);
  EXPECT_EQ(plan.assignments[1].placement, LayerPlacement::Culled);
  EXPECT_EQ(plan.steps, (std::vector<PlanOp>{{PlanStep::Retire, 0, 0, 0}}));
}

// The child is visible by its own fields, so only the hidden parent ahead of it in the list can
// cause its culling. Neither scope may leave a step behind.
TEST(LayerPlan, NestedScopesOfACulledParentAreCulled) {
  LayerScope parent = plan_scope_of(40, 40);
  parent.presence = LayerPresence::Hidden;
  LayerScope child = plan_scope_of(20, 20);
  child.has_parent = true;
  std::vector<LayerScope> scopes = {parent, child};
  const std::vector<std::optional<TargetInfo>> slots = {std::nullopt, std::nullopt};
  LayerPlan plan;
  plan_layers(scopes, {}, {slots, {}, {}}, plan);
  EXPECT_EQ(plan.assignments[0].placement, LayerPlacement::Culled);
  EXPECT_EQ(plan.assignments[1].placement, LayerPlacement::Culled);
  EXPECT_TRUE(plan.steps.empty());
}

TEST(LayerPlan, ASlotReferenceToAnEmptySlotStopsTheProgram) {
  // The threadsafe style runs the test binary anew for the dying child instead of relying on a
  // bare fork, which matters once other threads exist in the process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Index 0 is within the list but holds no target, so the check under test concerns the missing
  // target and not the range.
  const std::vector<std::optional<TargetInfo>> slots = {std::nullopt};
  EXPECT_DEATH(describe_target({TargetPlace::Slot, 0, 0, 0}, {slots, {}, {}}),
               "the plan places only targets that exist");
}

}  // namespace
}  // namespace tarn::render
