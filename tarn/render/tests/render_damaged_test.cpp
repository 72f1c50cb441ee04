/*
 * Checks how a list of drawing records is cut into runs with pixel bounds, how records become at
 * most four damage rectangles, and how both together pick the record ranges a partial redraw
 * draws. Runs and ranges are half-open index pairs into the list, so each plan is made from the
 * same list its runs came from. The cache test sends one SpanCache through a fixed series of
 * calls, so its hit counts add up and depend on the order of those calls.
 */
#include <gtest/gtest.h>

#include "tarn/render/damaged/damaged.h"
#include "tarn/render/damaged/span_cache.h"

namespace tarn {
namespace {

// params.y stays 0, the kind of a plain box. of_kind overwrites it: 8 opens a layer scope and 9
// closes one.
Instance box(float x, float y, float w, float h) {
  Instance r;
  r.rect = Vec4{x, y, w, h};
  r.params = Vec4{0, 0, 0, 1};
  r.clip = kUnboundedClip;
  return r;
}

Instance of_kind(float kind, float x = 0, float y = 0, float w = 10, float h = 10) {
  Instance r = box(x, y, w, h);
  r.params.y = kind;
  return r;
}

TEST(GroupRuns, LayerScopesAreOneRunAndAnOpenScopeFails) {
  const std::vector<Instance> list = {box(0, 0, 10, 10),   of_kind(8, 20, 20, 10, 10),
                                      box(40, 40, 10, 10), of_kind(8, 0, 0, 0, 0),
                                      of_kind(9),          of_kind(9),
                                      box(90, 0, 5, 5)};
  const auto runs = group_runs(list, 100, 100);
  ASSERT_TRUE(runs.has_value());
  ASSERT_EQ(runs->size(), 3u);
  EXPECT_EQ((*runs)[0].end, 1u);
  EXPECT_EQ((*runs)[0].bounds, (PixelBounds{0, 0, 11, 11}));
  // The nested scope stays inside the outer one, so records 1 to 5 make one run. Its far edge 51
  // is the box's edge 50 plus one pixel, and its near corner is 0 because the inner opener's empty
  // rectangle lies at the origin.
  EXPECT_EQ((*runs)[1].start, 1u);
  EXPECT_EQ((*runs)[1].end, 6u);
  EXPECT_EQ((*runs)[1].bounds, (PixelBounds{0, 0, 51, 51}));
  EXPECT_EQ((*runs)[2].start, 6u);
  EXPECT_EQ((*runs)[2].bounds, (PixelBounds{89, 0, 96, 6}));

  const std::vector<Instance> open = {box(0, 0, 10, 10), of_kind(8), box(1, 1, 2, 2)};
  const auto failed = group_runs(open, 100, 100);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "open layer");
}

TEST(PresentDamageRects, NeighboursMergeAndAtMostFourRemain) {
  // Boxes 10 px apart merge (grown by 2 they are 6 px apart); 20 px apart
  // they stay two.
  const std::vector<Instance> ten = {box(10, 10, 10, 10), box(30, 10, 10, 10)};
  EXPECT_EQ(present_damage_rects(ten, 200, 200).size(), 1u);
  const std::vector<Instance> twenty = {box(10, 10, 10, 10), box(40, 10, 10, 10)};
  EXPECT_EQ(present_damage_rects(twenty, 200, 200).size(), 2u);

  const std::vector<Instance> corner = {box(0.5f, 0.5f, 4, 4)};
  EXPECT_EQ(present_damage_rects(corner, 200, 200), (std::vector<PixelBounds>{{0, 0, 7, 7}}));

  // The boxes are too far apart to merge by nearness, so the limit of four forces it. The last
  // rectangle takes boxes 3 to 5, which span 190 to 315 across and 10 to 15 down, with three
  // pixels more on each side.
  std::vector<Instance> six;
  for (int i = 0; i < 6; ++i)
    six.push_back(box(10.0f + 60.0f * i, 10, 5, 5));
  const auto four = present_damage_rects(six, 400, 100);
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four[3], (PixelBounds{187, 7, 318, 18}));

  const std::vector<Instance> empty_kinds = {of_kind(12), of_kind(13), of_kind(9)};
  EXPECT_TRUE(present_damage_rects(empty_kinds, 100, 100).empty());
}

TEST(PlanPartialRedraw, RunsNearTheDamageAndChangedRunsAreDrawn) {
  std::vector<Instance> list;
  for (int i = 0; i < 60; ++i)
    list.push_back(box(1000, 1000, 1, 1));  // off target
  list[0] = box(10, 10, 10, 10);
  list[10] = box(12, 12, 4, 4);
  list[40] = box(14, 14, 2, 2);
  list[58] = box(300, 300, 5, 5);
  const auto runs = group_runs(list, 400, 400);
  ASSERT_TRUE(runs.has_value());
  const std::vector<PixelBounds> damage = {{8, 8, 22, 22}};
  // Record 58 starts 17 after the end of record 40, one more than the gap that is bridged, so it
  // gets a range of its own.
  const std::vector<uint32_t> changed = {58};
  const PartialRedraw plan = plan_partial_redraw(list, *runs, damage, changed);
  ASSERT_EQ(plan.ranges.size(), 1u);
  // 0 and 10 are bridged (10 <= 16 after the end), 40 stands alone (29
  // after), and the changed record 58 is drawn although it lies elsewhere.
  EXPECT_EQ(plan.ranges[0], (std::vector<InstanceRange>{{0, 11}, {40, 41}, {58, 59}}));
  EXPECT_EQ(plan.rects, (std::vector<DamageRect>{{8, 8, 22, 22}}));
  EXPECT_FALSE(plan.draws_whole_layer);

  const std::vector<Instance> layered = {box(0, 0, 5, 5), of_kind(8, 0, 0, 20, 20), box(2, 2, 3, 3),
                                         of_kind(9)};
  const auto layer_runs = group_runs(layered, 100, 100);
  ASSERT_TRUE(layer_runs.has_value());
  // This damage meets the run of the layer scope. A scope can't be drawn in part, so the plan
  // reports that a whole layer is drawn.
  const std::vector<PixelBounds> near_layer = {{0, 0, 4, 4}};
  EXPECT_TRUE(plan_partial_redraw(layered, *layer_runs, near_layer, {}).draws_whole_layer);
}

// The runs of one recorded list are scanned once and served to its later
// frames; another list or size scans again. A record that moved keeps a
// run that covers both its places, so a later frame whose damage lies at
// the new place draws it there although it did not change again.
TEST(SpanCache, KeptForOneListAndGrownByTheRecordsThatMoved) {
  std::vector<Instance> list = {box(10, 10, 10, 10), box(200, 200, 10, 10),
                                of_kind(8, 300, 20, 10, 10), box(300, 20, 10, 10), of_kind(9)};
  SpanCache cache;
  const auto& scanned = display_runs(cache, 1, list, {}, 400, 400);
  ASSERT_TRUE(scanned.has_value());
  EXPECT_EQ(scanned->size(), 3u);
  EXPECT_EQ(cache.hits, 0u);

  // Record 0 is a run of its own, while record 3 lies inside the scope of records 2 to 4, so its
  // move has to widen that scope's run. Across, run 2 goes from 300..310 to 300..350, which with
  // the one pixel margin gives 299 to 351.
  list[0] = box(100, 100, 10, 10);
  list[3] = box(340, 60, 10, 10);
  const std::vector<uint32_t> moved = {0, 3};
  const auto& kept = display_runs(cache, 1, list, moved, 400, 400);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(cache.hits, 1u);
  EXPECT_EQ((*kept)[0].bounds, (PixelBounds{9, 9, 111, 111}));
  EXPECT_EQ((*kept)[1].bounds, (PixelBounds{199, 199, 211, 211}));
  EXPECT_EQ((*kept)[2].bounds, (PixelBounds{299, 19, 351, 71}));
  const std::vector<PixelBounds> at_new_place = {{98, 98, 112, 112}};
  EXPECT_EQ(plan_partial_redraw(list, *kept, at_new_place, {}).ranges[0],
            (std::vector<InstanceRange>{{0, 1}}));

  // hits is the running total after the call, starting from the one hit above. Reordering the
  // cases changes the expected numbers.
  struct Case {
    const char* name;
    uint64_t list;
    uint32_t width;
    uint64_t hits;
  };
  for (const Case& c : {Case{"the same list", 1, 400, 2}, Case{"another list", 2, 400, 2},
                        Case{"another size", 2, 300, 2}, Case{"that one again", 2, 300, 3}}) {
    (void)display_runs(cache, c.list, list, {}, c.width, 400);
    EXPECT_EQ(cache.hits, c.hits) << c.name;
  }

  const std::vector<Instance> open = {box(0, 0, 10, 10), of_kind(8), box(1, 1, 2, 2)};
  EXPECT_FALSE(display_runs(cache, 3, open, {}, 400, 400).has_value());
  EXPECT_FALSE(display_runs(cache, 3, open, {}, 400, 400).has_value()) << "kept as a failure";
  // The second call for the open list is the fourth hit: a failed scan is kept like a good one and
  // isn't repeated.
  EXPECT_EQ(cache.hits, 4u);
}

}  // namespace
}  // namespace tarn
