/*
 * Measures virtual stacks from their declared elements and checks which rows come back, the
 * spacers around them and the corrected scroll offset. The helper keeps one list table and one
 * scroll context across calls, so a second measurement meets the window and anchor left by the
 * first, as successive frames would. Later tests cover renaming of repeated keys, the table's
 * handling of nested paths, and declarations that must stop the program.
 */
#include "tarn/el/virtual_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/memo/key_hash.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn {
namespace {

constexpr float kStackRow = 20.0f;
constexpr float kGap = 4.0f;
constexpr float kStackViewport = 400.0f;

// A flex column of `count` built rows; the first `inserted` keys are new
// rows above "row-0".
El stack_of(std::uint64_t count, std::uint64_t inserted = 0) {
  El e = El{}.gap(0, kGap).virtualize().growth(GrowthSpec{});
  e.style.flex_bits = 1;  // column
  return std::move(e).virtual_rows(
      count + inserted, [](std::uint64_t) { return El{}; },
      [inserted](std::uint64_t i) {
        // Old rows keep their keys when rows are inserted above them: with 5 inserted, index 205
        // is still "row-200". The anchor relies on that to find its row again.
        return i < inserted ? "new-" + std::to_string(i) : "row-" + std::to_string(i - inserted);
      },
      false);
}

struct Stack {
  VirtualListTable table;
  ScrollContext scroll{.viewport_path = "scroll", .extent = kStackViewport};

  VirtualStackRows measure(const El& e, VirtualStackFlags flags = {}) {
    // Set on each call, whatever the caller passed, so the tests choose only the other flags.
    flags.generation = 1;
    VirtualList& list = table.list_for("scroll/list", scroll.viewport_path);
    // The scroll context goes in by pointer because measuring may move its offset to keep the
    // anchor row in place.
    return measure_virtual_stack({e, "scroll/list", kStackRow, &scroll, flags}, list,
                                 table.pinned_rows_outside());
  }
  // Valid only after measure() has created the list, since the lookup is dereferenced unchecked.
  VirtualList& list() { return *table.find("scroll/list"); }
};

TEST(MeasureVirtualStack, TenThousandRowsBuildOnlyTheWindow) {
  Stack s;
  VirtualStackRows rows = s.measure(stack_of(10000));
  // Rows are 24 apart: three viewports below the top reach 50 rows.
  ASSERT_EQ(rows.rows.size(), 50u);
  EXPECT_EQ(rows.rows.front().key, "row-0");
  EXPECT_EQ(rows.rows.front().memo_hash, memo_key_hash("scroll/list", "row-0"));
  EXPECT_EQ(rows.space_before, 0.0f);
  // The content ends without a gap and so does the window, so the two gap terms cancel and 9950 *
  // 24 is left.
  EXPECT_EQ(rows.space_after, 10000 * 24.0f - kGap - 50 * 24.0f + kGap);
  EXPECT_TRUE(s.list().rows_changed);

  s.scroll.offset = 24.0f * 200;
  rows = s.measure(stack_of(10000));
  // Two viewports above 4800 is 4000, which lies in row 166, spanning 3984 to 4004. Below, 4800 +
  // 1200 = 6000 is the top of row 250, so row 249 is the last one built.
  EXPECT_EQ(rows.rows.front().index, 200u - 34u);  // two viewports above
  EXPECT_EQ(rows.rows.back().index, 200u + 49u);
  EXPECT_EQ(rows.space_before, 24.0f * 166);
  EXPECT_EQ(s.list().anchor, (RowAnchor{"row-200", 24.0f * 200}));
  EXPECT_EQ(s.scroll.offset, 24.0f * 200);
}

TEST(MeasureVirtualStack, RowsInsertedAboveTheAnchorMoveTheOffset) {
  Stack s;
  s.scroll.offset = 24.0f * 200;
  s.measure(stack_of(10000));
  // "row-200" moves from 4800 to 4920, and the offset moves by the same 120, so the same row stays
  // at the top of the viewport.
  VirtualStackRows rows = s.measure(stack_of(10000, 5));
  EXPECT_EQ(s.scroll.offset, 24.0f * 205) << "five rows and their gaps";
  EXPECT_EQ(rows.rows.front().index, 205u - 34u);
  EXPECT_TRUE(s.list().survivors);
}

TEST(MeasureVirtualStack, FollowingTheEndKeepsTheOffset) {
  Stack s;
  s.scroll.follows_end = true;
  s.scroll.offset = 123.0f;
  VirtualStackRows rows = s.measure(stack_of(100));
  EXPECT_EQ(rows.rows.back().index, 99u);
  EXPECT_GE(rows.rows.size(), 32u);
  // Seven new rows would shift an anchored offset, but a list that follows the end captures no
  // anchor, so the caller's 123 is left alone.
  s.measure(stack_of(100, 7));
  EXPECT_EQ(s.scroll.offset, 123.0f);
  EXPECT_EQ(s.list().anchor, std::nullopt);
}

TEST(MeasureVirtualStack, KeptWindowStaysWhileItCovers) {
  Stack s;
  s.measure(stack_of(1000));
  // The first measurement leaves rows_changed set; clearing it makes the next one start from a
  // list whose rows are settled.
  s.list().rows_changed = false;
  s.scroll.offset = 24.0f;
  // A fresh window at offset 24 would reach 1224 and hold 51 rows, so the count of 50 shows that
  // the old one was kept.
  VirtualStackRows rows = s.measure(stack_of(1000), {.keep_window = true});
  EXPECT_EQ(rows.rows.front().index, 0u);
  EXPECT_EQ(rows.rows.size(), 50u);
  rows = s.measure(stack_of(1000), {.build_every_row = true});
  EXPECT_EQ(rows.rows.size(), 1000u);
  EXPECT_EQ(rows.space_after, 0.0f);
}

TEST(MeasureVirtualStack, RepeatedKeysAreRenamedAndReported) {
  Stack s;
  // The second "a" can't become "a#dup1" because row 2 already owns that key, though it comes
  // later; it takes the next free number. Only the renamed rows, 1 and 3, give a warning.
  El e = El{}.virtualize()
             .growth(GrowthSpec{})
             .children({El{}.key("a"), El{}.key("a"), El{}.key("a#dup1"), El{}.key("a")});
  VirtualStackRows rows = s.measure(e);
  std::vector<std::string> keys;
  for (const WindowRow& r : rows.rows)
    keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "a#dup2", "a#dup1", "a#dup3"}));
  ASSERT_EQ(rows.duplicate_warnings.size(), 2u);
  EXPECT_EQ(rows.duplicate_warnings[0], "duplicate sibling key a under scroll/list (rows 0 and 1)");
}

TEST(MeasureVirtualStack, PinnedRowsOutsideTheWindowAreNoted) {
  Stack s;
  s.measure(stack_of(1000));
  // The window holds rows 0 to 49, so row-3 is inside it and "gone" matches no row. Only row-900
  // is noted, under the list's full path so that rows of different lists stay apart.
  s.list().pinned = {"row-900", "row-3", "gone"};
  s.measure(stack_of(1000));
  EXPECT_EQ(s.table.pinned_rows_outside(), KeySet({"scroll/list/row-900"}));
}

TEST(RenameDuplicateKeys, ThreeEqualKeys) {
  std::vector<std::string> keys{"a", "a", "a"};
  // The keys change in place, and the result lists the indices that were renamed; the first holder
  // keeps its key.
  EXPECT_EQ(rename_duplicate_keys(keys), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "a#dup1", "a#dup2"}));
}

TEST(VirtualListTable, NestedListsAndCounts) {
  VirtualListTable table;
  table.list_for("scroll/outer", "scroll");
  VirtualList& inner = table.list_for("scroll/outer/row/inner", "scroll");
  EXPECT_TRUE(inner.nested);
  // Asking again for a known path gives the list already there, and a list under it does not make
  // it nested.
  EXPECT_FALSE(table.list_for("scroll/outer", "scroll").nested);
  EXPECT_NE(table.find("scroll/outer")->id, inner.id);
  table.list_for("scroll/outer2", "scroll");
  // Counts the outer list itself and the inner one. "scroll/outer2" shares the text but not the
  // path segment, so it stays out.
  EXPECT_EQ(table.count_lists_under_path("scroll/outer"), 2u);
}

TEST(MeasureVirtualStackDeathTest, DeclarationStops) {
  Stack s;
  El no_growth = El{}.virtualize();
  EXPECT_DEATH(s.measure(no_growth),
               "`.virtualize\\(..\\)` at scroll/list needs `.growth\\(GrowthSpec\\)` on the same "
               "element");
  // Measured directly rather than through Stack, which always passes a scroll context, to reach
  // the check for a missing one.
  EXPECT_DEATH(
      {
        VirtualList list;
        KeySet pinned;
        El e = El{}.virtualize().growth(GrowthSpec{});
        measure_virtual_stack({e, "x", kStackRow, nullptr, {}}, list, pinned);
      },
      "virtual stack must be inside a scroll viewport");
  El percent = stack_of(3);
  percent.style.units |= 1u << 14;
  EXPECT_DEATH(s.measure(percent), "virtual stack padding must be in points");
  El both = stack_of(3).child(El{});
  EXPECT_DEATH(s.measure(both),
               "`.virtual_rows\\(..\\)` at scroll/list builds its own rows; it takes no children");
  // Measuring renames repeated keys first, so the repeat is put straight into row_keys to reach
  // the index's own check.
  VirtualList repeated;
  repeated.row_keys.assign(2, "a");
  EXPECT_DEATH(repeated.rebuild_key_index(), "virtual row keys must be unique");
}

}  // namespace
}  // namespace tarn
