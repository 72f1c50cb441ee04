/*
 * Exercises the store of memo entries and the slot ranges that are carried over when reused
 * content moves. Entries are looked up by path and by hash, and removing one has to clear both;
 * builds advance a generation, against which an entry's last use is measured for eviction. Ranges
 * are either translated whole to their new slots or dropped, never cut down to a part.
 */
#include "tarn/memo/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tarn/memo/key_hash.h"
#include "tarn/memo/reuse_ranges.h"
#include "tarn/memo/reuse_record.h"

namespace tarn {
namespace {

MemoEntry entry(std::string path, std::uint64_t last_used = 0,
                std::vector<std::string> children = {}) {
  MemoEntry e;
  // The hash has to be taken before the path is moved into the entry. Tests find it again with an
  // empty first text and the same path.
  e.hash = memo_key_hash("", path);
  e.path = SharedPath::make(std::move(path));
  e.last_used = last_used;
  for (std::string& c : children)
    e.children.push_back(SharedPath::make(std::move(c)));
  return e;
}

std::vector<std::string> paths(const MemoStore& store) {
  std::vector<std::string> out;
  for (const auto& [path, e] : store.entries())
    out.push_back(path);
  // Sorted so that the expectations do not depend on the order in which the store lists its
  // entries.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(MemoKeyHash, NeverZeroAndFramesEachText) {
  EXPECT_NE(memo_key_hash("", ""), 0u);
  // Both pairs join to "abc"; only a hash that counts where each text ends tells them apart.
  EXPECT_NE(memo_key_hash("ab", "c"), memo_key_hash("a", "bc"));
  EXPECT_EQ(memo_key_hash("list", "row-1"), memo_key_hash("list", "row-1"));
  EXPECT_NE(key_hash("ab"), key_hash("ba"));
}

TEST(MemoStore, ForgetPathMatchesAtTheStartOrAfterASeparator) {
  MemoStore store;
  for (const char* p : {"row-3", "list/row-3/label", "row-30", "list/arow-3", "other"})
    store.insert(entry(p));
  // Only the start of the match is checked: "row-30" goes as well, because it begins with "row-3",
  // while "list/arow-3" stays, since an "a" and not a separator stands before the match.
  store.forget_path("row-3");
  EXPECT_EQ(paths(store), (std::vector<std::string>{"list/arow-3", "other"}));
  // The lookup by hash must follow the removal, or a forgotten entry would still seem to be there.
  EXPECT_TRUE(store.contains_hash(memo_key_hash("", "other")));
  EXPECT_FALSE(store.contains_hash(memo_key_hash("", "row-30")));
}

TEST(MemoStore, EvictBeforeNeedsTheStoreToReachTheThreshold) {
  MemoStore store;
  store.insert(entry("old", 1));
  store.insert(entry("kept", 3));
  for (int i = 0; i < 3; ++i)
    store.begin_build();
  ASSERT_EQ(store.generation(), 3u);

  // Both entries were last used before 4, but the store is only at generation 3, so nothing is
  // removed.
  store.evict_before(4);
  EXPECT_EQ(store.size(), 2u) << "a threshold above the generation removes nothing";
  // Now the threshold is reached: last use 1 is below 3 and goes, last use 3 is not below it and
  // stays.
  store.evict_before(3);
  EXPECT_EQ(paths(store), (std::vector<std::string>{"kept"}));
  EXPECT_FALSE(store.contains_hash(memo_key_hash("", "old")));
  store.evict_before(3);
  EXPECT_EQ(store.size(), 1u);
}

TEST(MemoStore, BeginBuildEmptiesTheBuildTable) {
  MemoStore store;
  store.build_table().emplace(7, SharedPath::make("a"));
  store.begin_build();
  EXPECT_TRUE(store.build_table().empty());
  EXPECT_EQ(store.generation(), 1u);
}

TEST(MemoMarkReused, AChildOfTwoReusedParentsIsStampedOnce) {
  MemoStore store;
  store.insert(entry("a", 0, {"a/shared"}));
  store.insert(entry("b", 0, {"a/shared", "b/own"}));
  store.insert(entry("a/shared", 0, {"a/shared/leaf"}));
  store.insert(entry("a/shared/leaf"));
  store.insert(entry("b/own"));
  store.insert(entry("untouched"));

  // The work list is a stack: "b" is taken first and reaches the child first.
  memo_mark_reused(
      store,
      {{SharedPath::make("a"), 11}, {SharedPath::make("b"), 22}, {SharedPath::make("missing"), 33}},
      5);
  // The path "missing" has no entry and is passed over without harm to the others.
  EXPECT_EQ(store.find("a")->claim, 11u);
  EXPECT_EQ(store.find("b")->claim, 22u);
  // "b" stamps the shared child with 22 first; when "a" reaches it later, it already carries this
  // build's stamp and keeps its claim. The leaf below it gets the same claim.
  EXPECT_EQ(store.find("a/shared")->claim, 22u);
  EXPECT_EQ(store.find("a/shared/leaf")->claim, 22u);
  EXPECT_EQ(store.find("b/own")->last_used, 5u);
  // Nothing reused leads to this entry, so its last use stays 0 and a later eviction could take
  // it.
  EXPECT_EQ(store.find("untouched")->last_used, 0u);
}

TEST(ReuseRanges, RemapKeepsOnlyWholeContiguousRuns) {
  using Slots = std::vector<std::optional<std::uint64_t>>;
  struct Case {
    const char* what;
    Slots map;
    std::optional<std::uint64_t> first;  // none: dropped
  } cases[] = {
      {"shifted whole", {0, 1, 4, 5, 6}, 4},
      {"first lost", {0, 1, std::nullopt, 5, 6}, std::nullopt},
      {"last lost", {0, 1, 4, 5, std::nullopt}, std::nullopt},
      {"split apart", {0, 1, 4, 5, 9}, std::nullopt},
      {"map too short", {0, 1, 2}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The range covers slots 2, 3 and 4. In the first case these map to 4, 5 and 6, so it now
    // starts at 4; a gap such as 4, 5, 9, a lost slot or a map ending at slot 2 drops it.
    std::vector<ReuseRange> ranges{{.first = 2, .count = 3, .region = SharedPath::make("r")}};
    reuse_ranges_remap(ranges, c.map);
    ASSERT_EQ(ranges.size(), c.first ? 1u : 0u) << c.what;
    if (c.first) {
      EXPECT_EQ(ranges[0].first, *c.first) << c.what;
    }
  }
}

TEST(ReuseRanges, MoveFollowsTheFirstContainingRun) {
  // Each id is its slot plus 100, so an id read again shows which slot it came from.
  std::vector<std::uint64_t> ids{100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
  // The second and third moves cover the same old slots 2 to 5, so the result shows which of them
  // is taken.
  std::vector<ReuseRecord> moves{
      {.new_start = 6, .old_start = 0, .count = 2, .path_unchanged = 0},
      {.new_start = 1, .old_start = 2, .count = 4, .path_unchanged = 1},
      {.new_start = 5, .old_start = 2, .count = 4, .path_unchanged = 0},
  };
  std::vector<ReuseRange> ranges{
      {.first = 3,
       .count = 2,
       .first_id = 1,
       .last_id = 2,
       .region = SharedPath::make("r")},  // fixed move: ids kept
      {.first = 0,
       .count = 2,
       .first_id = 1,
       .last_id = 2,
       .region = SharedPath::make("r")},  // moved: ids read again
      {.first = 1,
       .count = 3,
       .first_id = 1,
       .last_id = 2,
       .region = SharedPath::make("r")},  // straddles two runs
  };
  reuse_ranges_move(ranges, moves, ids);
  ASSERT_EQ(ranges.size(), 2u);
  // Slot 3 is one past the old start 2, so it lands one past the new start 1. The third move would
  // have given 6, but the first match wins; its paths are unchanged, so the ids stay.
  EXPECT_EQ(ranges[0].first, 2u);
  EXPECT_EQ(ranges[0].first_id, 1u);
  EXPECT_EQ(ranges[1].first, 6u);
  // This move changed the paths, so the ids are read from the new slots 6 and 7.
  EXPECT_EQ(ranges[1].first_id, 106u);
  EXPECT_EQ(ranges[1].last_id, 107u);
}

// Moves listed in the order of their old runs and apart, as a commit takes
// runs over in tree order: a range follows the one move holding all of it.
TEST(ReuseRanges, MoveFindsTheRunHoldingARangeAmongOrderedMoves) {
  // The runs cover old slots 2 to 4, 5 to 6 and 10 to 13. The empty move also starts at 5, so a
  // search by start alone could stop at it and miss the run that holds slots.
  const std::vector<ReuseRecord> moves{
      {.new_start = 0, .old_start = 2, .count = 3, .path_unchanged = 1},
      {.new_start = 3, .old_start = 5, .count = 0, .path_unchanged = 1},
      {.new_start = 3, .old_start = 5, .count = 2, .path_unchanged = 1},
      {.new_start = 9, .old_start = 10, .count = 4, .path_unchanged = 1},
  };
  struct Case {
    const char* name;
    std::uint64_t first;
    std::uint64_t count;
    std::optional<std::uint64_t> moved_to;  // none: dropped
  };
  // Slots 4 and 5 would land side by side at 2 and 3, yet the range is dropped because no single
  // run holds both. Slots 12 and 13 just fit the last run and land at 9 + 2 = 11; starting at 13
  // would need slot 14.
  const Case cases[] = {
      {"before every run", 0, 2, std::nullopt},
      {"a run whole", 2, 3, 0},
      {"inside a run", 3, 1, 1},
      {"a run after an empty move at its start", 5, 2, 3},
      {"across two runs", 4, 2, std::nullopt},
      {"between two runs", 7, 2, std::nullopt},
      {"at the end of the last run", 12, 2, 11},
      {"past the end of the last run", 13, 2, std::nullopt},
      {"after every run", 20, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<ReuseRange> ranges{{.first = c.first,
                                    .count = c.count,
                                    .first_id = 1,
                                    .last_id = 2,
                                    .region = SharedPath::make("r")}};
    // The id list can be empty because each of these moves leaves its paths unchanged, so no id is
    // read from it.
    reuse_ranges_move(ranges, moves, {});
    ASSERT_EQ(ranges.size(), c.moved_to ? 1u : 0u) << c.name;
    if (c.moved_to) {
      EXPECT_EQ(ranges[0].first, *c.moved_to) << c.name;
      EXPECT_EQ(ranges[0].first_id, 1u) << c.name << ": the paths stayed";
    }
  }
}

}  // namespace
}  // namespace tarn
