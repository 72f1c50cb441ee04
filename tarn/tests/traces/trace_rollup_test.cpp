/*
 * Checks the per-minute summary of interaction times: values are grouped by route, control and
 * action, counted in 64 exponential buckets, and turned into percentiles. Adding fills a table,
 * and flushing a window moves its entries into a batch and resets it. Time is passed in, so no
 * test waits.
 */
#include "tarn/runtime/tooling/interaction/rollup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarn {
namespace {

using namespace std::chrono_literals;

// names must stay the first member, because the initialisers of route and control store into it.
struct RollupFixture {
  TraceNameTable names;
  NamedTrace route = intern_trace_name(names, "root");
  NamedTrace control = intern_trace_name(names, "open-clips");
};

TEST(TraceRollup, BucketsAndPercentilesAreCappedAtTheLargestValue) {
  struct Case {
    std::vector<double> values;
    std::size_t bucket_of_first;
    double p50, p98, max;
  };
  // Bucket i ends at 0.1 * 1.15^i ms. 16.7 lies between about 15.3 and 17.6, hence bucket 37, and
  // its p98 is capped from 17.6 to the maximum. The median of that row is the edge of bucket 17,
  // about 1.08. 10000 lands in the last bucket, whose own edge of about 667 would understate it,
  // so the maximum is reported.
  const Case cases[] = {
      {{5.0}, 28, 5.0, 5.0, 5.0},
      {{16.7, 1.0}, 37, 0.1 * std::pow(1.15, 17), 16.7, 16.7},
      {{0.05}, 0, 0.05, 0.05, 0.05},
      {{10000.0}, 63, 10000.0, 10000.0, 10000.0},
  };
  for (const Case& c : cases) {
    RollupFixture fixture;
    RollupTable table;
    for (double v : c.values)
      rollup_add(table, fixture.route, fixture.control, "on_press", v, false, false);
    ASSERT_EQ(table.size(), 1u);
    const RollupEntry& entry = table.begin()->second;
    EXPECT_EQ(rollup_bucket(c.values[0]), c.bucket_of_first);
    EXPECT_EQ(entry.count, c.values.size());
    EXPECT_NEAR(rollup_percentile(entry, 0.5), c.p50, 1e-9);
    EXPECT_NEAR(rollup_percentile(entry, 0.98), c.p98, 1e-9);
    EXPECT_EQ(entry.max, c.max);
  }
}

TEST(TraceRollup, NinetyEightFastOfAHundredPutP98InTheFastBucket) {
  RollupFixture fixture;
  RollupTable table;
  for (int i = 0; i < 98; ++i)
    rollup_add(table, fixture.route, fixture.control, "on_press", 2.0, false, false);
  for (int i = 0; i < 2; ++i)
    rollup_add(table, fixture.route, fixture.control, "on_press", 400.0, true, false);
  const RollupEntry& entry = table.begin()->second;
  // Rank 98 of 100 is the last fast value. The result is its bucket's edge, about 2.16, and not
  // 2.0, because the maximum of 400 doesn't cap it.
  EXPECT_NEAR(rollup_percentile(entry, 0.98), 0.1 * std::pow(1.15, double(rollup_bucket(2.0))),
              1e-9);
  EXPECT_EQ(entry.slow, 2u);
}

TEST(TraceRollup, ActionsFormGroupsAndTheWindowFlushesAfterAMinute) {
  RollupFixture fixture;
  RollupWindow window;
  const TraceInstant start{};
  // Even a forced flush gives nothing while the window has no start, or has a start but no
  // entries.
  EXPECT_FALSE(flush_rollups(window, true, start));
  window.start = start;
  EXPECT_FALSE(flush_rollups(window, true, start));
  rollup_add(window.table, fixture.route, fixture.control, "on_press", 3.0, false, false);
  rollup_add(window.table, fixture.route, fixture.control, "on_key", 3.0, false, false);
  EXPECT_EQ(window.table.size(), 2u);
  EXPECT_FALSE(flush_rollups(window, false, start + 30s));
  // One millisecond short of a minute is not yet due, and neither is a time before the start.
  EXPECT_FALSE(flush_rollups(window, false, start + 59999ms));
  EXPECT_FALSE(flush_rollups(window, false, start - 1s));
  const auto batch = flush_rollups(window, false, start + 60s);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->entries.size(), 2u);
  EXPECT_EQ(batch->start, start);
  EXPECT_EQ(batch->end, start + 60s);
  // After a flush both table and start are cleared, so the next window can't count these entries
  // again.
  EXPECT_TRUE(window.table.empty());
  EXPECT_FALSE(window.start);
}

TEST(TraceRollup, AForcedFlushIgnoresTheWindowsAge) {
  RollupFixture fixture;
  // The window is given a start by hand, since a flush needs one even when forced.
  RollupWindow window{{}, TraceInstant{}};
  rollup_add(window.table, fixture.route, fixture.control, "on_press", 3.0, false, false);
  const auto batch = flush_rollups(window, true, TraceInstant{} + 1ms);
  ASSERT_TRUE(batch);
  EXPECT_EQ(*batch->entries[0].control, "open-clips");
  EXPECT_EQ(batch->entries[0].action, "on_press");
}

}  // namespace
}  // namespace tarn
