/*
 * Checks the arithmetic of a virtualized list without a runtime or real layout: row tops, the
 * window of built rows, the spacers around it, scroll anchors and key lookup. A helper fills
 * arrays that run parallel to the keys, then rebuilds the key index and marks the cached tops
 * stale, and the tests read offsets or move the window on the result. Ranges are half-open, so {1,
 * 3} means rows 1 and 2. Expected floats are compared exactly, which works because the sizes add
 * up to whole numbers.
 */
#include "tarn/el/virtual_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace tarn {
namespace {

// Rows "r0".."r{n-1}" of one height, all measured.
VirtualList list_of(std::size_t n, float height, float gap, float viewport,
                    VirtualList::KeyHashFn hash = key_hash) {
  VirtualList list(hash);
  for (std::size_t i = 0; i < n; ++i)
    list.row_keys.push_back("r" + std::to_string(i));
  // Heights, measurements and stamps are indexed like row_keys, so each gets n entries. Stamp 1 is
  // the generation of the last measurement, which RowNeedsMeasure compares with.
  list.heights.assign(n, height);
  list.measurements.assign(n, height);
  list.stamps.assign(n, 1);
  list.gap = gap;
  list.viewport = viewport;
  // Keys and heights were written straight into the fields, so the index and the tops derived from
  // them have to be renewed by hand.
  list.rebuild_key_index();
  list.mark_tops_stale();
  return list;
}

TEST(VirtualList, EmptyList) {
  VirtualList list;
  list.viewport = 100;
  EXPECT_EQ(list.max_offset(), 0.0f);
  EXPECT_EQ(list.visible_range(50, false), (RowRange{0, 0}));
  EXPECT_EQ(list.capture_anchor(0), std::nullopt);
  list.update_window(0, false, nullptr);
  EXPECT_EQ(list.space_before, 0.0f);
  EXPECT_EQ(list.space_after, 0.0f);
}

TEST(VirtualList, TopsEdgesAndMaxOffset) {
  // The tops hold one entry more than there are rows. The last one, 36, still counts a gap after
  // row 2; edge(3) leaves that gap out and gives 34, so the largest offset is 34 - 20 = 14.
  VirtualList list = list_of(3, 10, 2, 20);
  RowTopsRead read = list.row_tops();
  EXPECT_EQ(std::vector<float>(read.tops().begin(), read.tops().end()),
            (std::vector<float>{0, 12, 24, 36}));
  EXPECT_EQ(list.edge(3), 34.0f);
  EXPECT_EQ(list.max_offset(), 14.0f);
}

TEST(VirtualList, VisibleRangeClampsTheOffset) {
  VirtualList list = list_of(3, 10, 2, 20);
  // Row i spans [12i, 12i + 10). At 14 the viewport covers 14 to 34 and row 0 has ended at 10; at
  // 0 it covers 0 to 20 and row 2 starts only at 24.
  struct Case {
    float offset;
    bool follow;
    RowRange expected;
  } cases[] = {
      {100, false, {1, 3}},                       // as at 14
      {14, false, {1, 3}},  {-5, false, {0, 2}},  // as at 0
      {0, true, {1, 3}},                          // following the end: at the largest offset
      {12, false, {1, 3}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list.visible_range(c.offset, c.follow), c.expected) << c.offset;
}

TEST(VirtualList, NeedsShift) {
  VirtualList list = list_of(100, 10, 0, 50);
  list.set_window(0, 100);
  EXPECT_FALSE(list.needs_shift(0, true)) << "the window already ends at the last row";
  // Rows 10 to 29 cover 100 to 300. Offset 110 leaves 10 above the viewport and 240 leaves 10
  // below it, while 150 leaves 50 above and 100 below. When following the end, the offset is not
  // what counts: the window stops short of row 100.
  list.set_window(10, 30);
  EXPECT_TRUE(list.needs_shift(0, true));
  EXPECT_TRUE(list.needs_shift(110, false)) << "too near the window's start";
  EXPECT_FALSE(list.needs_shift(150, false));
  EXPECT_TRUE(list.needs_shift(240, false)) << "too near the window's end";
}

TEST(VirtualList, SetWindowSpacers) {
  VirtualList list = list_of(10, 10, 2, 30);
  // The window runs from the top of row 2 at 24 to the bottom of row 4 at 58, so each spacer takes
  // in the gap next to it. An empty window still splits the whole 118 in two, at the top of row 4.
  list.set_window(2, 5);
  EXPECT_EQ(list.space_before, 24.0f);
  EXPECT_EQ(list.space_after, 118.0f - 58.0f);
  list.set_window(4, 4);
  EXPECT_EQ(list.space_before, 48.0f);
  EXPECT_EQ(list.space_after, 118.0f - 48.0f);
}

TEST(VirtualList, AnchorOffsetFollowsTheRow) {
  VirtualList list = list_of(10, 10, 0, 30);
  list.anchor = list.capture_anchor(25);
  ASSERT_EQ(list.anchor, (RowAnchor{"r2", 20}));
  // Row 0 grows from 10 to 40, which moves the top of r2 from 20 to 50. anchor_offset gives the
  // move, 30, not the new top; once the key is gone there is nothing to follow and it gives 0.
  list.record_height(0, 40, 2);
  EXPECT_EQ(list.anchor_offset(), 30.0f);
  list.row_keys[2] = "other";
  list.rebuild_key_index();
  EXPECT_EQ(list.anchor_offset(), 0.0f);
}

TEST(VirtualList, AnchorPrefersAMeasuredRow) {
  VirtualList list = list_of(10, 10, 0, 30);
  // Offset 25 falls in r2, but an unmeasured height is only an estimate, so the next measured row
  // is taken. With no measured row at all, the choice falls back to r2.
  list.measurements[2].reset();
  EXPECT_EQ(list.capture_anchor(25), (RowAnchor{"r3", 30}));
  for (auto& m : list.measurements)
    m.reset();
  EXPECT_EQ(list.capture_anchor(25), (RowAnchor{"r2", 20}));
}

TEST(VirtualList, AnchorAtTakesTheFirstRowReachingBelowTheOffset) {
  // Rows of 10 with a gap of 2 under a padding of 5: row i spans
  // [5 + 12i, 15 + 12i); the largest offset is 5 + 118 - 30 = 93.
  VirtualList list = list_of(10, 10, 2, 30);
  list.padding_top = 5;
  list.mark_tops_stale();
  struct Case {
    float offset;
    std::optional<RowAnchor> anchor;
  };
  // At 15 row 0 has just ended, so r1 is taken although its top at 17 is still below the offset.
  // 500 is held at 93, inside r7, and NaN gives the same row as the largest offset.
  const std::vector<Case> cases = {
      {0, RowAnchor{"r0", 5}},    {14.9f, RowAnchor{"r0", 5}}, {15, RowAnchor{"r1", 17}},
      {40, RowAnchor{"r3", 41}},  {93, RowAnchor{"r7", 89}},   {500, RowAnchor{"r7", 89}},
      {NAN, RowAnchor{"r7", 89}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list.anchor_at(c.offset), c.anchor) << c.offset;
  EXPECT_EQ(VirtualList().anchor_at(0), std::nullopt);
  // A viewport taller than the rows: the offset is held at 0, above them.
  VirtualList tall = list_of(2, 10, 0, 100);
  EXPECT_EQ(tall.anchor_at(50), (RowAnchor{"r0", 0}));
}

TEST(VirtualList, HasBuiltRowAnswersForTheWindowOnly) {
  VirtualList list = list_of(10, 10, 0, 30);
  list.set_window(3, 6);
  for (const char* key : {"r3", "r5"})
    EXPECT_TRUE(list.has_built_row(key)) << key;
  // r6 is the window's end and so not built. A prefix such as "r" or a longer key such as "r33"
  // must not match a built row.
  for (const char* key : {"r2", "r6", "r", "r33", ""})
    EXPECT_FALSE(list.has_built_row(key)) << key;
}

TEST(VirtualList, FollowingTheEndKeepsThirtyTwoRowsBuilt) {
  VirtualList list = list_of(1000, 10, 0, 50);
  // Five rows fill the viewport, so the minimum of 32 decides here. The offset of 0 plays no part,
  // and no anchor is kept because the end itself is the fixed point.
  list.update_window(0, true, nullptr);
  EXPECT_EQ(list.window_end, 1000u);
  EXPECT_LE(list.window_start, 1000u - 32u);
  EXPECT_EQ(list.anchor, std::nullopt);
}

TEST(VirtualList, UpdateWindowOverscansAndPullsKeptRows) {
  VirtualList list = list_of(1000, 10, 0, 50);
  // Offset 500 less 100 gives 400, row 40; 500 plus 150 gives 650, row 65. Both distances are
  // counted from the offset.
  list.update_window(500, false, nullptr);
  EXPECT_EQ(list.window_start, 40u);   // two viewports above
  EXPECT_EQ(list.window_end, 65u);     // three viewports below
  // r70 starts 50 past the window's end at 650 and r30 starts 100 before its start at 400, so the
  // window stretches to take them in. r900 is too far and is left out rather than building
  // everything between.
  list.keep = {"r70", "r900", "r30"};  // within two viewports, far, within
  list.update_window(500, false, nullptr);
  EXPECT_EQ(list.window_start, 30u);
  EXPECT_EQ(list.window_end, 71u);
}

TEST(VirtualList, PinnedRowsNarrowTheWindow) {
  VirtualList list = list_of(1000, 10, 0, 40);
  KeySet pinned{"r10"};
  // Half a viewport is 20, or two rows on either side of rows 40 to 43. The pinned row lies far
  // above and is not pulled in.
  list.update_window(400, false, &pinned);
  EXPECT_EQ(list.window_start, 38u);  // half a viewport above the visible rows
  EXPECT_EQ(list.window_end, 46u);    // and below them
}

TEST(VirtualList, IndexOfKeyFindsACollidingKey) {
  // With one hash for all keys, a lookup has to compare the keys themselves, also to turn down an
  // absent key whose hash matches.
  auto one_hash = [](std::string_view) -> std::uint64_t { return 7; };
  VirtualList list = list_of(3, 10, 0, 20, one_hash);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(list.index_of_key(list.row_keys[i]), i);
  EXPECT_EQ(list.index_of_key("absent"), std::nullopt);
}

TEST(VirtualList, EstimateAppliesToRowsNeverMeasured) {
  VirtualList list = list_of(3, 10, 0, 20);
  list.measurements[1].reset();
  list.set_estimate(25);
  EXPECT_EQ(list.heights, (std::vector<float>{10, 25, 10}));
  EXPECT_EQ(list.edge(3), 45.0f);
}

TEST(VirtualList, RowNeedsMeasure) {
  VirtualList list = list_of(3, 10, 0, 20);
  EXPECT_TRUE(list.row_needs_measure(0, 2));
  EXPECT_FALSE(list.row_needs_measure(0, 1));
  // With changed rows and a pinned set, the stale pinned row is measured now, while the stale row
  // 2 is put off by noting its key in pending.
  list.rows_changed = true;
  list.pinned = {"r1"};
  EXPECT_TRUE(list.row_needs_measure(1, 2));
  EXPECT_FALSE(list.row_needs_measure(2, 2));
  EXPECT_TRUE(list.pending.contains("r2"));
}

TEST(VirtualListDeathTest, BrokenInvariantsStop) {
  VirtualList list = list_of(3, 10, 0, 20);
  EXPECT_DEATH((void)list.row_needs_measure(3, 1), "beyond the rows");
  // The held read refers to the cached tops, and the new height makes them stale, so a second
  // row_tops() would rebuild them under it. The death statement runs in a child process, so the
  // list here keeps its heights.
  EXPECT_DEATH(
      {
        RowTopsRead read = list.row_tops();
        list.record_height(0, 5, 2);
        (void)list.row_tops();
      },
      "rebuilt while in use");
  list.row_keys[1] = "r0";
  EXPECT_DEATH(list.rebuild_key_index(), "virtual row keys must be unique");
}

// A range of rows hashes as its keys in order, wherever the range lies.
TEST(VirtualList, AKeyRangeHashesAsItsKeysInOrder) {
  const auto keyed = [](std::vector<std::string> keys) {
    VirtualList list;
    list.row_keys = std::move(keys);
    list.rebuild_key_index();
    return list;
  };
  const VirtualList abc = keyed({"a", "b", "c"});
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::size_t first;
    std::size_t end;
    bool equal;
  };
  // Where the range starts must not matter, but the order and the number of its keys must.
  const Case cases[] = {
      {"the same keys after another", {"x", "a", "b", "c"}, 1, 4, true},
      {"the same keys before another", {"a", "b", "c", "x"}, 0, 3, true},
      {"two keys trade places", {"a", "c", "b"}, 0, 3, false},
      {"one key fewer", {"a", "b", "c"}, 0, 2, false},
      {"one key more", {"a", "b", "c", "d"}, 0, 4, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keyed(c.keys).keys_hash(c.first, c.end) == abc.keys_hash(0, 3), c.equal) << c.name;
}

}  // namespace
}  // namespace tarn
