#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tarn-layout/store.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/flatten.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/memo_reuse.h"
#include "tarn/runtime/commit/memo_runs.h"
#include "tarn/runtime/commit/settle_runs.h"
#include "tarn/runtime/commit/spare_nodes.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/clocked_window.h"

namespace tarn::commit {
namespace {

std::vector<RetainedNode> nodes_with_ids(std::uint64_t first_id, std::size_t n) {
  std::vector<RetainedNode> nodes(n);
  for (std::size_t i = 0; i < n; ++i)
    nodes[i].node_id = first_id + i;
  return nodes;
}

MemoEntry entry_at(std::uint64_t first, std::uint64_t count, std::uint64_t first_id,
                   std::uint64_t last_id) {
  return {.range = ReuseRange{first, count, first_id, last_id, SharedPath::make()},
          .inputs = MemoInputs{}};
}

TEST(MemoRuns, RecordRebasesByTheMovedRunsThenFilesTheCommitsRuns) {
  // The new list's ids are 100 + index.
  const std::vector<RetainedNode> nodes = nodes_with_ids(100, 14);
  struct Case {
    const char* what;
    std::vector<ReuseRecord> moves;
    std::optional<std::uint64_t> first;  // none: removed
    std::uint64_t first_id;
    std::uint64_t last_id;
  } cases[] = {
      {"moved as a block, paths changed: ids read again",
       {{.new_start = 7,
         .old_start = 5,
         .count = 5,
         .path_unchanged = 0,
         .carry = RunCarry::Moved}},
       7,
       107,
       109},
      {"moved as a block, paths kept: ids kept",
       {{.new_start = 7,
         .old_start = 5,
         .count = 5,
         .path_unchanged = 1,
         .carry = RunCarry::Moved}},
       7,
       1,
       3},
      {"the first move that holds it all decides",
       {{.new_start = 0, .old_start = 6, .count = 4, .path_unchanged = 1},
        {.new_start = 10, .old_start = 4, .count = 4, .path_unchanged = 1},
        {.new_start = 1, .old_start = 5, .count = 3, .path_unchanged = 1}},
       11,
       1,
       3},
      {"a move that holds part of it", {{.new_start = 7, .old_start = 6, .count = 5}}, {}, 0, 0},
      {"no move", {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    MemoMap map;
    map.entries.emplace(1, entry_at(5, 3, 1, 3));
    std::vector<MemoRun> runs;
    std::vector<ReuseRecord> moves = c.moves;
    record_memo_runs(map, nodes, &runs, moves);
    EXPECT_TRUE(moves.empty()) << c.what;
    EXPECT_TRUE(map.moved_runs.empty()) << c.what;
    EXPECT_EQ(map.node_count, nodes.size());
    ASSERT_EQ(map.entries.contains(1), c.first.has_value()) << c.what;
    if (!c.first) continue;
    const ReuseRange& r = map.entries.at(1).range;
    EXPECT_EQ(r.first, *c.first) << c.what;
    EXPECT_EQ(r.count, 3u) << c.what;
    EXPECT_EQ(r.first_id, c.first_id) << c.what;
    EXPECT_EQ(r.last_id, c.last_id) << c.what;
  }
}

TEST(MemoRuns, OnlyRunsInsideTheListAreFiledAndNoRunListKeepsTheMap) {
  const std::vector<RetainedNode> nodes = nodes_with_ids(100, 6);
  MemoMap map;
  map.entries.emplace(9, entry_at(0, 2, 100, 101));
  std::vector<MemoRun> runs = {
      {.memo_id = 1, .first = 2, .count = 3, .inputs = {}},
      {.memo_id = 2, .first = 3, .count = 0, .inputs = {}},  // nothing to take over
      {.memo_id = 3, .first = 4, .count = 3, .inputs = {}},  // past the list
      {.memo_id = 9, .first = 5, .count = 1, .inputs = {}},  // replaces the entry
  };
  std::vector<ReuseRecord> moves;
  record_memo_runs(map, nodes, &runs, moves);
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(map.runs.size(), 4u);
  ASSERT_EQ(map.entries.size(), 2u);
  EXPECT_EQ(map.entries.at(1).range.first_id, 102u);
  EXPECT_EQ(map.entries.at(1).range.last_id, 104u);
  EXPECT_EQ(map.entries.at(9).range.first, 5u);

  // A commit that flattened nothing leaves the entries as they are.
  std::vector<ReuseRecord> unrelated = {{.new_start = 0, .old_start = 0, .count = 1}};
  record_memo_runs(map, nodes_with_ids(100, 3), nullptr, unrelated);
  EXPECT_EQ(map.entries.size(), 2u);
  EXPECT_EQ(map.node_count, 3u);
  EXPECT_TRUE(unrelated.empty());
}

// An entry is found where the last lookup left off without the index, and
// anywhere else through it; an entry that goes leaves its place to the last
// one, which stays found and is asked in its turn.
TEST(MemoRuns, EntriesAreFoundInTheirFilingOrderAndStayFoundAsOthersGo) {
  MemoEntries entries;
  for (const std::uint64_t id : {10, 20, 30, 40})
    entries.emplace(id, entry_at(id, 1, id, id));
  entries.emplace(20, entry_at(99, 1, 99, 99));  // an id held keeps its entry
  struct Case {
    const char* what;
    std::uint64_t id;
    std::size_t next;
    std::optional<std::uint64_t> first;  // none: not found
    std::size_t next_after;
  } cases[] = {
      {"where the last lookup left off", 20, 1, 20, 2},
      {"further on", 40, 1, 40, 4},
      {"from past the end", 10, 4, 10, 1},
      {"an unknown id leaves the place", 50, 2, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    std::size_t next = c.next;
    const MemoEntry* found = std::as_const(entries).find(c.id, next);
    ASSERT_EQ(found != nullptr, c.first.has_value()) << c.what;
    if (found != nullptr) {
      EXPECT_EQ(found->range.first, *c.first) << c.what;
    }
    EXPECT_EQ(next, c.next_after) << c.what;
  }

  std::vector<std::uint64_t> asked;
  entries.keep_if([&](MemoEntry& entry) {
    asked.push_back(entry.range.first);
    entry.range.count = 2;
    return entry.range.first == 20 || entry.range.first == 40;
  });
  // 40 takes 10's place and is asked there; 30, then last, just goes.
  EXPECT_EQ(asked, (std::vector<std::uint64_t>{10, 40, 20, 30}));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_FALSE(entries.contains(10));
  EXPECT_FALSE(entries.contains(30));
  for (const auto& [id, place] : {std::pair<std::uint64_t, std::size_t>{40, 0}, {20, 1}}) {
    std::size_t next = 1 - place;
    MemoEntry* found = entries.find(id, next);
    ASSERT_NE(found, nullptr) << id;
    EXPECT_EQ(found->range.first, id);
    EXPECT_EQ(found->range.count, 2u);
    EXPECT_EQ(next, place + 1) << id;
  }
}

TEST(MemoRuns, RemapKeepsWholeRunsAndCountsTheSurvivors) {
  MemoMap map;
  map.node_count = 6;
  map.entries.emplace(1, entry_at(0, 2, 0, 0));  // survives shifted
  map.entries.emplace(2, entry_at(3, 2, 0, 0));  // loses a record
  const std::vector<std::optional<std::uint64_t>> survivors = {4, 5, 0, std::nullopt, 1, 2, 3};
  remap_memo_entries(map, survivors);
  EXPECT_EQ(map.node_count, 5u);  // the seventh record was not committed
  ASSERT_EQ(map.entries.size(), 1u);
  EXPECT_EQ(map.entries.at(1).range.first, 4u);
}

// A run's entry is read once, when the run is flattened: a run carried over
// keeps its entry's shape unread, unless new paths gave it new ids, and an
// entry followed through a move that changed ids has their order read again.
TEST(MemoRuns, AnEntryKeepsItsRunsShapeWhileTheRunIsCarriedUnderItsIds) {
  // Ids 100 + index; record 3 is laid out to an aspect hint.
  std::vector<RetainedNode> nodes = nodes_with_ids(100, 8);
  SemanticRecord hinted;
  hinted.alternate = AlternateStyle{PackedStyle{}, 1.5f};
  nodes[3].semantic_record = base::Rc<SemanticRecord>::make(std::move(hinted));
  const MemoRun flattened{.memo_id = 1, .first = 2, .count = 4, .inputs = {}};
  MemoRun carried = flattened;
  carried.aspects_current = true;
  const auto with_shape = [](MemoEntry entry, std::vector<std::uint32_t> visited, bool follow) {
    entry.shape = RunShape{std::move(visited), follow};
    return entry;
  };
  struct Case {
    const char* what;
    std::optional<MemoEntry> entry;
    std::vector<MemoRun> runs;
    std::vector<ReuseRecord> moves;
    std::vector<std::uint64_t> renumbered;  // index, id: ids the commit changed
    std::vector<std::uint32_t> visited;
    bool ids_follow;
  } cases[] = {
      {"flattened into a new entry", std::nullopt, {flattened}, {}, {}, {1}, true},
      {"flattened with ids out of order", std::nullopt, {flattened}, {}, {4, 900}, {1}, false},
      {"flattened over an entry",
       with_shape(entry_at(2, 4, 102, 105), {0}, true),
       {flattened},
       {},
       {},
       {1},
       true},
      {"carried under its ids: kept unread",
       with_shape(entry_at(2, 4, 102, 105), {0}, true),
       {carried},
       {},
       {},
       {0},
       true},
      {"carried to new paths: read",
       with_shape(entry_at(2, 4, 1, 4), {0}, true),
       {carried},
       {},
       {4, 900},
       {1},
       false},
      {"carried with no shape yet: read", entry_at(2, 4, 102, 105), {carried}, {}, {}, {1}, true},
      {"moved under new ids",
       with_shape(entry_at(0, 4, 1, 4), {1}, true),
       {},
       {{.new_start = 2, .old_start = 0, .count = 4, .path_unchanged = 0}},
       {3, 900},
       {1},
       false},
      {"moved under its ids",
       with_shape(entry_at(0, 4, 102, 105), {1}, true),
       {},
       {{.new_start = 2, .old_start = 0, .count = 4, .path_unchanged = 1}},
       {},
       {1},
       true},
  };
  for (const Case& c : cases) {
    std::vector<RetainedNode> list = nodes;
    for (std::size_t i = 0; i + 1 < c.renumbered.size(); i += 2)
      list[c.renumbered[i]].node_id = c.renumbered[i + 1];
    MemoMap map;
    if (c.entry) map.entries.emplace(1, *c.entry);
    std::vector<MemoRun> runs = c.runs;
    std::vector<ReuseRecord> moves = c.moves;
    record_memo_runs(map, list, &runs, moves);
    ASSERT_TRUE(map.entries.contains(1)) << c.what;
    const MemoEntry& entry = map.entries.at(1);
    ASSERT_TRUE(entry.shape) << c.what;
    EXPECT_EQ(entry.shape->visited, c.visited) << c.what;
    EXPECT_EQ(entry.shape->ids_follow, c.ids_follow) << c.what;
    // The hint is found, and a new entry is not followed through the moves.
    if (!c.runs.empty() && !c.runs[0].aspects_current) {
      EXPECT_FALSE(entry.aspects_current) << c.what;
    }
  }
}

// A run carried under its own paths with its entry's shape is filed by
// where it starts alone, its records unread, while its entry is the last
// commit's; an entry a run of this commit filed first, one that went, and
// a run carried to new paths are filed from the records.
TEST(MemoRuns, ARunWhoseEntryStandsIsFiledByWhereItStarts) {
  // Ids 100 + index; the entry names ids its records do not hold, so that
  // a filing that reads them tells.
  const std::vector<RetainedNode> nodes = nodes_with_ids(100, 8);
  MemoInputs rtl;
  rtl.rtl = true;
  const MemoRun standing{.memo_id = 1,
                         .first = 2,
                         .count = 4,
                         .inputs = {},
                         .aspects_current = true,
                         .entry_stands = true};
  MemoRun to_new_paths = standing;
  to_new_paths.entry_stands = false;
  const MemoRun flattened_first{.memo_id = 1, .first = 6, .count = 2, .inputs = rtl};
  MemoEntry entry = entry_at(0, 4, 1, 4);
  entry.shape = RunShape{{0}, true};
  struct Case {
    const char* what;
    bool has_entry;
    std::vector<MemoRun> runs;
    std::uint64_t first_id;
    std::uint64_t last_id;
  } cases[] = {
      {"its entry stands: only where it starts changes", true, {standing}, 1, 4},
      {"filed first by a run flattened anew", true, {flattened_first, standing}, 102, 105},
      {"its entry went", false, {standing}, 102, 105},
      {"carried to new paths", true, {to_new_paths}, 102, 105},
  };
  for (const Case& c : cases) {
    MemoMap map;
    if (c.has_entry) map.entries.emplace(1, entry);
    std::vector<MemoRun> runs = c.runs;
    std::vector<ReuseRecord> moves;
    record_memo_runs(map, nodes, &runs, moves);
    ASSERT_TRUE(map.entries.contains(1)) << c.what;
    const MemoEntry& filed = map.entries.at(1);
    EXPECT_EQ(filed.range.first, 2u) << c.what;
    EXPECT_EQ(filed.range.count, 4u) << c.what;
    EXPECT_EQ(filed.range.first_id, c.first_id) << c.what;
    EXPECT_EQ(filed.range.last_id, c.last_id) << c.what;
    EXPECT_EQ(filed.inputs, c.runs.back().inputs) << c.what;
    EXPECT_FALSE(filed.filed) << c.what;
  }
}

// A run stands only under the inputs it was recorded with: every field
// tells, and the floats compare as numbers.
TEST(MemoRuns, InputsAreEqualOnlyWhenEveryFieldIs) {
  const auto with = [](const std::function<void(MemoInputs&)>& change) {
    MemoInputs inputs;
    change(inputs);
    return inputs;
  };
  const auto tinted = [&](Color tint) { return with([tint](MemoInputs& i) { i.tint = tint; }); };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    MemoInputs a;
    MemoInputs b;
    bool equal;
  } cases[] = {
      {"the defaults", {}, {}, true},
      {"the spring's duration", {}, with([](MemoInputs& i) { i.spring_duration = 0.5f; }), false},
      {"the spring's bounce", {}, with([](MemoInputs& i) { i.spring_bounce = 0.2f; }), false},
      {"the scale", {}, with([](MemoInputs& i) { i.scale = 2.0f; }), false},
      {"a tint against none", {}, with([](MemoInputs& i) { i.tint = Color{}; }), false},
      {"two tints", tinted(Color{1, 0, 0, 1}), tinted(Color{0, 1, 0, 1}), false},
      {"the same tint", tinted(Color{1, 0, 0, 1}), tinted(Color{1, 0, 0, 1}), true},
      {"the mode", {}, with([](MemoInputs& i) { i.mode = 1; }), false},
      {"the axis", {}, with([](MemoInputs& i) { i.axis = false; }), false},
      {"inherited bit 3", {}, with([](MemoInputs& i) { i.inherited_3 = 1; }), false},
      {"inherited bit 9", {}, with([](MemoInputs& i) { i.inherited_9 = 1; }), false},
      {"the direction", {}, with([](MemoInputs& i) { i.rtl = true; }), false},
      {"a direction set", {}, with([](MemoInputs& i) { i.direction_set = 1; }), false},
      {"a NaN scale on both", with([&](MemoInputs& i) { i.scale = nan; }),
       with([&](MemoInputs& i) { i.scale = nan; }), false},
      {"a scale of minus zero", with([](MemoInputs& i) { i.scale = 0.0f; }),
       with([](MemoInputs& i) { i.scale = -0.0f; }), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    EXPECT_EQ(c.b == c.a, c.equal) << c.what;
  }
}

// Committed frames as the runtime keeps them: the apply step files the memo
// runs and ends the layout frame.
struct RunFrames {
  CommitState state;
  LayoutStore store;
  std::vector<RetainedNode> nodes;
  std::vector<ReusePair> pairs;
  std::vector<ReuseRecord> moved;
  // Whether a run carried to its own index stays there until
  // `settle_stayed_runs` settles it.
  bool runs_may_stay = false;
  // Whether each commit's previous list is kept as the spare list the next
  // flatten builds over, as the runtime keeps it.
  bool keeps_spare = false;
  std::vector<RetainedNode> spare;

  // Flattens without applying; the previous list stays the runtime's.
  std::vector<RetainedNode> build(const El& root) {
    store.begin_frame();
    FlattenCx cx(state, nodes);
    cx.runs_may_stay = runs_may_stay;
    std::vector<RetainedNode> list = std::exchange(spare, {});
    cx.kept = list.size();
    flatten(root, std::nullopt, 0, Inherited{}, store, list, 1.0f, cx);
    drop_kept(list, cx);
    if (store.seen != store.expected) store.sweep_unclaimed();
    EXPECT_TRUE(cx.path.empty());
    pairs = std::move(cx.reuse_pairs);
    moved = cx.moved_runs;
    runs = std::move(cx.memo_runs);
    return list;
  }

  void commit(const El& root) {
    std::vector<RetainedNode> list = build(root);
    if (runs_may_stay) static_cast<void>(settle_stayed_runs(nodes, list, moved));
    std::vector<ReuseRecord> handed = moved;
    record_memo_runs(state.memo, list, &runs, handed);
    std::uint32_t root_slot = list.front().layout_index;
    store.end_frame(root_slot, [&](std::uint32_t owner, std::uint32_t slot) {
      list[owner].layout_index = slot;
    });
    if (keeps_spare) {
      make_spare_around(nodes, moved);
      spare = std::move(nodes);
    }
    nodes = std::move(list);
  }

  // The records the last commit flattened: all but those inside the runs
  // it carried over.
  [[nodiscard]] std::size_t flattened(std::size_t first, std::size_t count) const {
    std::size_t n = 0;
    for (std::size_t i = first; i < first + count && i < nodes.size(); ++i) {
      const bool carried = std::ranges::any_of(moved, [i](const ReuseRecord& r) {
        return i >= r.new_start && i < r.new_start + r.count;
      });
      n += carried ? 0 : 1;
    }
    return n;
  }
  [[nodiscard]] std::size_t flattened() const { return flattened(0, nodes.size()); }
  [[nodiscard]] std::vector<std::uint32_t> revisions() const {
    std::vector<std::uint32_t> out;
    for (const RetainedNode& n : nodes)
      out.push_back(n.revision);
    return out;
  }
  [[nodiscard]] std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const RetainedNode& n : nodes)
      out.emplace_back(n.path);
    return out;
  }

  std::vector<MemoRun> runs;
};

El keyed_run(std::string key) {
  return El{}.key(std::move(key));
}

// What a memo hands the view: an element that stands for its recording,
// holding the memoised children in its memo slot.
El memoised(std::uint64_t memo_id, std::optional<std::string> key) {
  El snapshot = El{}.child(El{}.child(keyed_run("a"))).child(keyed_run("b"));
  snapshot.key_text = key;
  El e;
  e.key_text = std::move(key);
  e.memo = base::Rc<MemoRecord>::make(MemoRecord{std::move(snapshot), memo_id, memo_id, 1});
  return e;
}

El tree(El memo) {
  return El{}.child(keyed_run("before")).child(std::move(memo)).child(keyed_run("after"));
}

constexpr std::size_t kMemoFirst = 2;  // #0, before, then the memoised element
constexpr std::size_t kMemoCount = 4;  // m, m/#0, m/#0/a, m/b

TEST(MemoReuse, AnUnchangedMemoIsTakenOverWholeWithItsIds) {
  RunFrames f;
  f.commit(tree(memoised(7, "m")));
  EXPECT_EQ(f.paths(), (std::vector<std::string>{"#0", "#0/before", "#0/m", "#0/m/#0", "#0/m/#0/a",
                                                 "#0/m/b", "#0/after"}));
  ASSERT_TRUE(f.state.memo.entries.contains(7));
  EXPECT_EQ(f.state.memo.entries.at(7).range.first, kMemoFirst);
  EXPECT_EQ(f.state.memo.entries.at(7).range.count, kMemoCount);
  const std::vector<RetainedNode> first = f.nodes;
  const std::vector<std::uint32_t> stamps = f.revisions();

  f.commit(tree(memoised(7, "m")));
  ASSERT_EQ(f.nodes.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(f.nodes[i].node_id, first[i].node_id) << i;
    EXPECT_EQ(f.nodes[i].path, first[i].path) << i;
    EXPECT_EQ(f.nodes[i].parent, first[i].parent) << i;
  }
  // Only the three records around the memo were flattened again, and as
  // they declare what they did, every record keeps its revision.
  EXPECT_EQ(f.flattened(), first.size() - kMemoCount);
  EXPECT_EQ(f.revisions(), stamps);
  ASSERT_EQ(f.moved.size(), 1u);
  EXPECT_EQ(f.moved[0].new_start, kMemoFirst);
  EXPECT_EQ(f.moved[0].old_start, kMemoFirst);
  EXPECT_EQ(f.moved[0].count, kMemoCount);
  EXPECT_EQ(f.moved[0].path_unchanged, 1);
  EXPECT_EQ(f.moved[0].carry, RunCarry::Moved);
  // The layout tree keeps the run's slots under the root.
  const LayoutNode& root = f.store.node(f.nodes[0].layout_index);
  ASSERT_EQ(root.child_count(), 3u);
  EXPECT_EQ(f.store.child(root, 1), f.nodes[kMemoFirst].layout_index);
  EXPECT_EQ(f.store.child(f.store.node(f.nodes[3].layout_index), 0), f.nodes[4].layout_index);
  // The run stays in the map for the next commit.
  EXPECT_EQ(f.state.memo.entries.at(7).range.first, kMemoFirst);

  // A third commit takes it over again.
  const std::vector<std::uint32_t> second = f.revisions();
  f.commit(tree(memoised(7, "m")));
  EXPECT_EQ(f.flattened(), first.size() - kMemoCount);
  EXPECT_EQ(f.revisions(), second);
}

TEST(MemoReuse, TheTakenRunLeavesPlaceholdersThatAThrownAwayBuildGivesBack) {
  RunFrames f;
  f.commit(tree(memoised(7, "m")));
  const std::vector<RetainedNode> before = f.nodes;
  std::vector<RetainedNode> built = f.build(tree(memoised(7, "m")));
  for (std::size_t i = kMemoFirst; i < kMemoFirst + kMemoCount; ++i) {
    const RetainedNode& p = f.nodes[i];
    EXPECT_EQ(p.taken, 1) << i;
    EXPECT_TRUE(p.path.empty()) << i;
    EXPECT_FALSE(p.key) << i;
    EXPECT_EQ(p.node_id, before[i].node_id) << i;
    EXPECT_EQ(p.parent, before[i].parent) << i;
    EXPECT_EQ(p.layout_index, before[i].layout_index) << i;
  }

  memo_reuse_children(f.nodes, built, f.moved, f.pairs);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(f.nodes[i].path, before[i].path) << i;
    EXPECT_EQ(f.nodes[i].key, before[i].key) << i;
    EXPECT_EQ(f.nodes[i].taken, 0) << i;
    EXPECT_EQ(f.nodes[i].parent, before[i].parent) << i;
    EXPECT_EQ(f.nodes[i].revision, before[i].revision) << i;
  }
}

// What a road leaves in a list, node by node, for comparing two roads (the
// revisions come from one counter for the whole program, so they differ).
std::vector<std::string> list_shape(const std::vector<RetainedNode>& list) {
  std::vector<std::string> out;
  for (const RetainedNode& n : list) {
    out.push_back(std::string(n.path) + " id " + std::to_string(n.node_id) + " parent " +
                  (n.parent ? std::to_string(*n.parent) : "-") + " key " + n.key.value_or("-") +
                  " slot " + std::to_string(n.layout_index) + " taken " + std::to_string(n.taken));
  }
  return out;
}

// A run carried to its own index either moves out of the previous list,
// leaving placeholders, or stays where it stands while the new list takes
// the previous list's storage over; when the new list holds more records
// outside the run than inside it, the run moves after all. Either road
// ends with the same two lists, and a thrown-away build gives back the
// same previous list.
TEST(MemoReuse, ARunThatStaysWhereItStoodEndsAsAMovedRunDoes) {
  const auto with_after = [](std::size_t extra) {
    El root = tree(memoised(7, "m"));
    for (std::size_t i = 0; i < extra; ++i)
      root = std::move(root).child(keyed_run("later" + std::to_string(i)));
    return root;
  };
  struct Case {
    const char* what;
    El second;
    bool traded;
  };
  std::vector<Case> cases;
  cases.push_back({"the same tree", with_after(0), true});
  cases.push_back({"one record more", with_after(1), true});
  cases.push_back({"one record fewer", El{}.child(keyed_run("before")).child(memoised(7, "m")), true});
  cases.push_back({"more records outside the run than in it", with_after(5), false});
  // A later element at a path of the run finds the record by its id, and
  // the same memo again finds the run: neither takes a record that stayed.
  cases.push_back({"the run's path again after it",
                   El{}.child(keyed_run("before")).child(memoised(7, "m")).child(keyed_run("m")), true});
  cases.push_back({"the same memo twice",
                   El{}.child(keyed_run("before")).child(memoised(7, "m")).child(memoised(7, "m")),
                   false});
  for (const Case& c : cases) {
    RunFrames moving;
    RunFrames staying;
    staying.runs_may_stay = true;
    moving.commit(tree(memoised(7, "m")));
    staying.commit(tree(memoised(7, "m")));
    const std::vector<std::string> before = list_shape(moving.nodes);
    std::vector<RetainedNode> moved_list = moving.build(c.second);
    std::vector<RetainedNode> stayed_list = staying.build(c.second);
    ASSERT_EQ(staying.moved.size(), 1u) << c.what;
    EXPECT_EQ(staying.moved[0].carry, RunCarry::Stayed) << c.what;
    EXPECT_EQ(settle_stayed_runs(staying.nodes, stayed_list, staying.moved), c.traded) << c.what;
    EXPECT_EQ(staying.moved[0].carry, RunCarry::Moved) << c.what;
    EXPECT_EQ(list_shape(staying.nodes), list_shape(moving.nodes)) << c.what;
    EXPECT_EQ(list_shape(stayed_list), list_shape(moved_list)) << c.what;

    memo_reuse_children(staying.nodes, stayed_list, staying.moved, staying.pairs);
    memo_reuse_children(moving.nodes, moved_list, moving.moved, moving.pairs);
    EXPECT_EQ(list_shape(moving.nodes), before) << c.what;
    EXPECT_EQ(list_shape(staying.nodes), before) << c.what;
  }
}

// Every field a road may leave differently in a node, for comparing two
// roads node by node.
std::vector<std::string> node_fields(const std::vector<RetainedNode>& list) {
  std::vector<std::string> out = list_shape(list);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const RetainedNode& n = list[i];
    out[i] += " child " + std::to_string(n.child_index) + " rect " +
              std::to_string(n.laid_rect[2]) + " spring " + std::to_string(n.spring_duration) +
              " rtl " + std::to_string(n.rtl ? 1 : 0) + " direction " +
              std::to_string(n.direction_set) + " stale " + std::to_string(n.flag_4);
  }
  return out;
}

// A flatten over the spare list, which holds the placeholders the last
// commit left at their indexes and fresh nodes elsewhere, ends with the
// lists a flatten into an empty list ends with: a run that stays refills
// its placeholders, a node made where a placeholder lies is made anew, a
// run carried elsewhere drops what is kept, and a shorter list drops what
// is left over. The next commit over the spare list agrees too.
TEST(MemoReuse, AFlattenOverTheSpareListEndsAsOneIntoAnEmptyListDoes) {
  struct Case {
    const char* what;
    std::function<El()> second;
  };
  const Case cases[] = {
      {"the same tree: the run stays", [] { return tree(memoised(7, "m")); }},
      {"the run flattened again over its placeholders",
       [] { return tree(El{}.key("m").child(keyed_run("x")).child(keyed_run("y"))); }},
      {"a record more before the run: it moves",
       [] { return El{}.child(keyed_run("first")).child(keyed_run("before")).child(memoised(7, "m")); }},
      {"a shorter tree", [] { return El{}.child(keyed_run("before")); }},
      {"a longer tree",
       [] { return tree(memoised(7, "m")).child(keyed_run("later0")).child(keyed_run("later1")); }},
  };
  for (const bool stay : {false, true}) {
    // Two commits of the same tree: the spare list then holds the run's
    // placeholders.
    const auto steady = [stay](bool keeps_spare) {
      auto f = std::make_unique<RunFrames>();
      f->keeps_spare = keeps_spare;
      f->runs_may_stay = stay;
      f->commit(tree(memoised(7, "m")));
      f->commit(tree(memoised(7, "m")));
      return f;
    };
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + (stay ? ", runs may stay" : "");
      {
        const std::unique_ptr<RunFrames> fresh = steady(false);
        const std::unique_ptr<RunFrames> over_spare = steady(true);
        ASSERT_FALSE(over_spare->spare.empty()) << what;
        EXPECT_EQ(node_fields(over_spare->build(c.second())), node_fields(fresh->build(c.second())))
            << what;
        EXPECT_EQ(node_fields(over_spare->nodes), node_fields(fresh->nodes)) << what;
      }
      const std::unique_ptr<RunFrames> fresh = steady(false);
      const std::unique_ptr<RunFrames> over_spare = steady(true);
      for (RunFrames* f : {fresh.get(), over_spare.get()}) {
        f->commit(c.second());
      }
      EXPECT_EQ(node_fields(over_spare->nodes), node_fields(fresh->nodes)) << what;
      for (RunFrames* f : {fresh.get(), over_spare.get()}) {
        f->commit(tree(memoised(7, "m")));
      }
      EXPECT_EQ(node_fields(over_spare->nodes), node_fields(fresh->nodes)) << what;
    }
  }
}

TEST(MemoReuse, TheSpareCountStoppedEarlyAgreesWithCountingEveryNode) {
  // Whether node i of n is a placeholder, for lists shorter than a block
  // and lists of several, decided early or only by their last nodes.
  struct Pattern {
    const char* what;
    std::function<bool(std::size_t i, std::size_t n)> placeholder;
  };
  const Pattern patterns[] = {
      {"all", [](std::size_t, std::size_t) { return true; }},
      {"none", [](std::size_t, std::size_t) { return false; }},
      {"the first half", [](std::size_t i, std::size_t n) { return 2 * i < n; }},
      {"the second half", [](std::size_t i, std::size_t n) { return 2 * i >= n; }},
      {"one short of half, at the end", [](std::size_t i, std::size_t n) { return i > n / 2; }},
      {"every other", [](std::size_t i, std::size_t) { return i % 2 == 0; }},
      {"all but the first ninety", [](std::size_t i, std::size_t) { return i >= 90; }},
  };
  const std::size_t lengths[] = {0, 1, 2, 3, 63, 64, 65, 129, 200, 1001};
  for (const std::size_t n : lengths) {
    for (const Pattern& p : patterns) {
      std::vector<RetainedNode> nodes(n);
      std::size_t placeholders = 0;
      for (std::size_t i = 0; i < n; ++i) {
        nodes[i].taken = p.placeholder(i, n) ? 1 : 0;
        placeholders += nodes[i].taken;
      }
      EXPECT_EQ(mostly_placeholders(nodes), 2 * placeholders >= n) << p.what << ", " << n;
    }
  }
}

TEST(MemoReuse, WithoutReuseTheRunIsCopiedAndThePreviousListStays) {
  RunFrames f;
  f.commit(tree(memoised(7, "m")));
  f.state.reuse_enabled = false;
  const std::vector<RetainedNode> before = f.nodes;
  const std::vector<RetainedNode> built = f.build(tree(memoised(7, "m")));
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(f.nodes[i].path, before[i].path) << i;
    EXPECT_EQ(f.nodes[i].taken, 0) << i;
    EXPECT_EQ(built[i].node_id, before[i].node_id) << i;
  }
  ASSERT_EQ(f.moved.size(), 1u);
  EXPECT_EQ(f.moved[0].carry, RunCarry::Copied);
  EXPECT_EQ(built[kMemoFirst + 1].revision, before[kMemoFirst + 1].revision);
}

El with_rtl(El e) {
  e.flags = static_cast<std::uint16_t>(
      e.flags | (static_cast<unsigned>(ElDirection::RightToLeft) << El::kDirectionShift));
  return e;
}

TEST(MemoReuse, AMemoWhoseInputsChangedIsFlattenedAgain) {
  struct Case {
    const char* what;
    std::function<El()> second;
    std::function<void(RunFrames&)> before_second = [](RunFrames&) {};
  };
  const Case cases[] = {
      {"a new recording", [] { return tree(memoised(8, "m")); }},
      {"the parent's direction", [] { return with_rtl(tree(memoised(7, "m"))); }},
      {"the tint", [] { return tree(memoised(7, "m")); },
       [](RunFrames& f) {
         f.state.tint = Color{1, 0, 0, 1};
       }},
      {"the element after the memo",
       [] {
         El e = memoised(7, "m");
         e.style.set_width(Dimension::points(10));
         return tree(std::move(e));
       }},
      {"children added after the memo", [] { return tree(memoised(7, "m").child(El{})); }},
      {"reuse switched off by the flag bit",
       [] {
         El e = memoised(7, "m");
         e.flags |= El::kMemoAtChildren;
         return tree(std::move(e));
       }},
      {"the key", [] { return tree(memoised(7, "n")); }},
      {"the layout not ended: dirty slots", [] { return tree(memoised(7, "m")); },
       [](RunFrames& f) {
         for (std::uint32_t slot = 0; slot < f.store.nodes.size(); ++slot) {
           f.store.nodes[slot].children_word |= LayoutNode::kDirty;
           f.store.dirty.push_back(slot);
         }
       }},
      {"the run's last node has another id", [] { return tree(memoised(7, "m")); },
       [](RunFrames& f) { f.state.memo.entries.at(7).range.last_id += 1000; }},
  };
  for (const Case& c : cases) {
    RunFrames f;
    f.commit(tree(memoised(7, "m")));
    c.before_second(f);
    f.commit(c.second());
    EXPECT_TRUE(f.moved.empty()) << c.what;
    EXPECT_EQ(f.flattened(kMemoFirst, kMemoCount), kMemoCount) << c.what;
  }
}

// The run is taken over where the element's key, or its place where it has
// none, is the one its first record was recorded under, and flattened again
// elsewhere: a key that spells the old place is still another key. Either
// way each record holds the key its element gives, on both roads.
TEST(MemoReuse, AMemoIsTakenOverOnlyUnderTheKeyItWasRecordedWith) {
  using Key = std::optional<std::string>;
  struct Case {
    Key first;
    Key second;
    bool taken_over;
    std::string_view path;
  } cases[] = {
      {"m", "m", true, "#0/m"},
      {std::nullopt, std::nullopt, true, "#0/#1"},
      {"m", "n", false, "#0/n"},
      {"m", std::nullopt, false, "#0/#1"},
      {std::nullopt, "m", false, "#0/m"},
      {std::nullopt, "#1", false, "#0/%231"},
      {"#1", std::nullopt, false, "#0/#1"},
  };
  for (const Case& c : cases) {
    for (const bool stays : {false, true}) {
      const std::string what = c.first.value_or("-") + " then " + c.second.value_or("-") +
                               (stays ? ", staying" : ", moving");
      RunFrames f;
      f.runs_may_stay = stays;
      f.commit(tree(memoised(7, c.first)));
      f.commit(tree(memoised(7, c.second)));
      EXPECT_EQ(f.flattened(kMemoFirst, kMemoCount), c.taken_over ? 0 : kMemoCount) << what;
      EXPECT_EQ(f.nodes[kMemoFirst].key, c.second) << what;
      EXPECT_EQ(f.nodes[kMemoFirst].path, c.path) << what;
    }
  }
}

TEST(MemoReuse, AMemoThatMovedTakesThePathsIdsAndKeepsItsLayoutNodes) {
  RunFrames f;
  f.commit(tree(memoised(7, std::nullopt)));
  const std::uint64_t b_id = f.nodes[kMemoFirst + 3].node_id;
  const std::vector<std::uint32_t> stamps = f.revisions();
  const std::vector<RetainedNode> before = f.nodes;

  // One sibling more in front: the memo is now the third child.
  f.commit(El{}.child(keyed_run("new")).child(keyed_run("before")).child(memoised(7, std::nullopt)));
  EXPECT_EQ(f.paths(), (std::vector<std::string>{"#0", "#0/new", "#0/before", "#0/#2", "#0/#2/#0",
                                                 "#0/#2/#0/a", "#0/#2/b"}));
  ASSERT_EQ(f.moved.size(), 1u);
  EXPECT_EQ(f.moved[0].path_unchanged, 0);
  EXPECT_EQ(f.moved[0].carry, RunCarry::Copied);
  // The records are copies: they keep their stamps, the old list is whole.
  for (std::size_t i = 0; i < kMemoCount; ++i)
    EXPECT_EQ(f.nodes[3 + i].revision, stamps[kMemoFirst + i]) << i;
  EXPECT_EQ(f.nodes[3].parent, 0u);
  EXPECT_EQ(f.nodes[5].parent, 4u);
  EXPECT_EQ(f.nodes[6].parent, 3u);
  // New paths, new ids; no id repeats and the run's layout nodes carry them.
  EXPECT_NE(f.nodes[6].node_id, b_id);
  std::vector<std::uint64_t> ids;
  for (const RetainedNode& n : f.nodes) {
    ids.push_back(n.node_id);
    EXPECT_EQ(f.store.key_slot(n.node_id), n.layout_index) << n.path;
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  // Filed at its new place, so that the next commit takes it over in place.
  EXPECT_EQ(f.state.memo.entries.at(7).range.first, 3u);
  const std::vector<std::uint32_t> moved_stamps = f.revisions();
  f.commit(El{}.child(keyed_run("new")).child(keyed_run("before")).child(memoised(7, std::nullopt)));
  EXPECT_EQ(f.flattened(), 3u);
  EXPECT_EQ(f.revisions(), moved_stamps);
}

// A card of four inner cards as a memo hands it back: the element without
// its children, which the record holds.
El memo_card(const std::string& key, std::uint64_t memo_id) {
  const auto card = [](std::string k) {
    return El{}.key(std::move(k)).width(Dimension::points(80)).height(Dimension::points(8));
  };
  El recorded = card(key);
  for (int i = 0; i < 4; ++i)
    recorded = std::move(recorded).child(card(key + "/" + std::to_string(i)));
  El element = recorded;
  element.children_list.clear();
  element.memo = base::Rc<MemoRecord>::make(MemoRecord{std::move(recorded), memo_id, memo_id, 1});
  return element;
}

// A column of `rows` memo cards keyed "r0", "r1", ..., memo ids from 1.
El memo_card_rows(std::uint64_t rows) {
  El root = El{}.key("root").width(Dimension::points(400)).height(Dimension::points(600));
  for (std::uint64_t row = 0; row < rows; ++row)
    root = std::move(root).child(memo_card("r" + std::to_string(row), row + 1));
  return root;
}

// The records of the runs the last commit carried over and kept as they were.
std::size_t kept_records(const Runtime& rt) {
  std::size_t kept = 0;
  for (const SettledRun& r : rt.commit.kept_runs)
    kept += r.count;
  return kept;
}

// Rows that stayed where they stood frame after frame leave placeholders
// that vouch for their later records, which the next stay then does not
// read; the run still ends at the record its entry names, or is flattened
// again. Enough rows that the read-back enters their first records alone.
TEST(MemoReuse, ARunStayingOverHeldPlaceholdersEndsWhereItsEntrySays) {
  constexpr std::uint64_t kRows = 64;
  struct Case {
    const char* what;
    std::uint64_t last_id_shift;
    // The records of the runs carried over and kept as they were.
    std::size_t kept;
  } cases[] = {
      {"as recorded", 0, 5 * kRows},
      {"one row's entry names another last record", 1000, 5 * (kRows - 1)},
  };
  for (const Case& c : cases) {
    test::ViewWindow w;
    w.view = [] { return memo_card_rows(kRows); };
    for (int i = 0; i < 3; ++i)
      w.show();
    w.rt->commit.state.memo.entries.at(kRows / 2).range.last_id += c.last_id_shift;
    w.show();
    EXPECT_EQ(kept_records(*w.rt), c.kept) << c.what;
    for (std::uint64_t row = 0; row < kRows; ++row)
      EXPECT_NE(w.node("r" + std::to_string(row) + "/3"), nullptr) << c.what << ": " << row;
  }
}

// A held stay vouches for its runs' records, not for the layout store's
// keys: a key written over in a slot the stay kept, or a first record that
// names another slot than the stay kept for it, sends the row to be
// flattened again, and every record's slot then holds the record's id.
TEST(MemoReuse, ARunStayingOverHeldPlaceholdersIsCheckedAgainWhereItsSlotsKeysMayDiffer) {
  constexpr std::uint64_t kRows = 64;
  constexpr std::uint64_t kFreshId = 1'000'000;
  // Spoils the store or the tree around the first record of a row.
  using Spoil = std::function<void(Runtime&, std::uint32_t first)>;
  const auto rekey = [](std::uint32_t offset) {
    return [offset](Runtime& rt, std::uint32_t first) {
      const RetainedNode& n = rt.tree.nodes[first + offset];
      const RekeyEntry entry{n.node_id, kFreshId, n.layout_index};
      rt.layout.rekey_run(std::span(&entry, 1), first + offset);
    };
  };
  struct Case {
    const char* what;
    Spoil spoil;
    std::size_t kept;
  } cases[] = {
      {"nothing written", [](Runtime&, std::uint32_t) {}, 5 * kRows},
      {"a later record's slot given another key", rekey(2), 5 * (kRows - 1)},
      {"the first record's slot given another key", rekey(0), 5 * (kRows - 1)},
      {"the first record naming the next row's slot",
       [](Runtime& rt, std::uint32_t first) {
         rt.tree.nodes[first].layout_index = rt.tree.nodes[first + 5].layout_index;
       },
       5 * (kRows - 1)},
      {"the first record and its entry naming an id its slot does not hold",
       [](Runtime& rt, std::uint32_t first) {
         rt.tree.nodes[first].node_id = kFreshId;
         rt.commit.state.memo.entries.at(kRows / 2 + 1).range.first_id = kFreshId;
       },
       5 * (kRows - 1)},
  };
  for (const Case& c : cases) {
    test::ViewWindow w;
    w.view = [] { return memo_card_rows(kRows); };
    for (int i = 0; i < 3; ++i)
      w.show();
    c.spoil(*w.rt, w.index_of("r" + std::to_string(kRows / 2)));
    w.show();
    EXPECT_EQ(kept_records(*w.rt), c.kept) << c.what;
    const std::span<const std::uint64_t> keys = w.rt->layout.slot_keys();
    for (const RetainedNode& n : w.rt->tree.nodes) {
      ASSERT_LT(n.layout_index, keys.size()) << c.what << ": " << n.path;
      EXPECT_EQ(keys[n.layout_index], n.node_id) << c.what << ": " << n.path;
    }
  }
}

// Runs that stay over held ones again keep their slots where the held
// stays left them, as the stays update them, and their ids where the held
// ids stood, as the stays found them; new stays add theirs after. The
// slots and ids of held runs that did not stay again go once they
// outnumber the ones the runs keep.
TEST(StayedRuns, ARunStayingAgainKeepsItsSlotsWhereTheyStand) {
  const auto ids = [](std::uint64_t id, std::uint64_t pass) {
    return FollowingIds{id - 1, id, KeptChildren{.pass = pass}};
  };
  const HeldRuns held{
      {{2, 5, 0, 0}, {8, 10, 3, 1}}, {10, 11, 12, 20, 21}, {ids(11, 1), ids(21, 1)}};
  // A stay over a held run again when it names no slots; its first slot
  // is the one the stay sets, and the pass the one its keep hands on.
  struct Stay {
    std::size_t start;
    std::size_t count;
    std::uint32_t first_slot;
    std::vector<std::uint32_t> slots;
    std::uint64_t pass = 2;
  };
  struct Handed {
    std::uint32_t first;
    std::uint32_t end;
    std::vector<std::uint32_t> slots;
    std::uint64_t first_id;
    std::uint64_t pass = 2;
  };
  struct Case {
    const char* what;
    std::vector<Stay> stays;
    std::vector<Handed> handed;
    std::size_t table;  // the slots the handed table holds
    std::size_t ids;    // the ids the handed table holds
  } cases[] = {
      {"both stay again",
       {{2, 3, 40, {}}, {8, 2, 20, {}, 3}},
       {{2, 5, {40, 11, 12}, 11}, {8, 10, {20, 21}, 21, 3}},
       5,
       2},
      {"a new run stays after them",
       {{2, 3, 10, {}}, {8, 2, 20, {}}, {12, 2, 30, {30, 31}}},
       {{2, 5, {10, 11, 12}, 11}, {8, 10, {20, 21}, 21}, {12, 14, {30, 31}, 31, 0}},
       7,
       3},
      {"a new run stays where a held one stood",
       {{0, 4, 30, {30, 31, 32, 33}}, {8, 2, 20, {}}},
       {{0, 4, {30, 31, 32, 33}, 31, 0}, {8, 10, {20, 21}, 21}},
       9,
       3},
      {"only the second stays again", {{8, 2, 20, {}}}, {{8, 10, {20, 21}, 21}}, 2, 1},
  };
  for (const Case& c : cases) {
    StayedRuns stayed(held);
    for (const Stay& s : c.stays) {
      if (!s.slots.empty()) {
        std::vector<std::uint32_t> slots = s.slots;
        stayed.add(s.start, s.count, LaterRecords{slots, slots[0], slots[1], {}});
        continue;
      }
      std::optional<LaterRecords> later = stayed.vouched(s.start + 1, s.count - 1);
      ASSERT_TRUE(later) << c.what;
      later->slots.front() = s.first_slot;
      later->children.pass = s.pass;
      stayed.add_again(s.start, s.count, *later);
    }
    const HeldRuns handed = stayed.unreached({}, 100);
    ASSERT_EQ(handed.runs.size(), c.handed.size()) << c.what;
    for (std::size_t i = 0; i < c.handed.size(); ++i) {
      const HeldRun& r = handed.runs[i];
      EXPECT_EQ(r.first, c.handed[i].first) << c.what;
      EXPECT_EQ(r.end, c.handed[i].end) << c.what;
      ASSERT_LE(r.slots_from + (r.end - r.first), handed.slots.size()) << c.what;
      const std::span<const std::uint32_t> slots =
          std::span(handed.slots).subspan(r.slots_from, r.end - r.first);
      EXPECT_EQ(std::vector(slots.begin(), slots.end()), c.handed[i].slots) << c.what;
      ASSERT_LT(r.ids_at, handed.ids.size()) << c.what;
      EXPECT_EQ(handed.ids[r.ids_at].first_id, c.handed[i].first_id) << c.what;
      EXPECT_EQ(handed.ids[r.ids_at].children.pass, c.handed[i].pass) << c.what;
    }
    EXPECT_EQ(handed.slots.size(), c.table) << c.what;
    EXPECT_EQ(handed.ids.size(), c.ids) << c.what;
  }
}

TEST(MemoReuseRunChecks, OldPathContinues) {
  using Key = std::optional<std::string>;
  struct Case {
    std::string_view old_path;
    std::string_view parent;
    Key key;
    std::size_t index;
    bool continues;
  } cases[] = {
      {"#0/m", "#0", "m", 1, true},
      {"#0/#2", "#0", std::nullopt, 2, true},
      {"#0/#+2", "#0", std::nullopt, 2, true},
      {"#3", "", std::nullopt, 3, true},
      {"#0/%231", "#0", "#1", 0, true},
      {"#0/a%2Fb%25", "#0", "a/b%", 0, true},
      {"#0/x#", "#0", "x#", 0, true},
      {"#0/a/b", "#0", "a/b", 0, false},
      {"#0/a%2F", "#0", "a/b", 0, false},
      {"#0/a/", "#0", "a/", 0, false},
      {"#0/5%", "#0", "5%", 0, false},
      {"#0/ab", "#0", "a", 0, false},
      {"#0/#1", "#0", "#1", 1, false},
      {"#0/#2", "#0", std::nullopt, 3, false},
      {"#0/#2x", "#0", std::nullopt, 2, false},
      {"#0/#2/c", "#0", std::nullopt, 2, false},
      {"#0/#", "#0", std::nullopt, 0, false},
      {"#0/#+", "#0", std::nullopt, 0, false},
      {"#0/#99999999999999999999", "#0", std::nullopt, 0, false},
      {"#1/m", "#0", "m", 0, false},
      {"#0m", "#0", "m", 0, false},
      {"#0", "#0", std::nullopt, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(old_path_continues(c.old_path, c.parent, c.key, c.index), c.continues)
        << c.old_path << " under " << c.parent;
}

TEST(MemoReuseRunChecks, SlotsAndAspectsRefuse) {
  RunFrames f;
  f.commit(tree(memoised(7, "m")));
  f.store.begin_frame();
  const std::span<const RetainedNode> run(f.nodes.data() + kMemoFirst, kMemoCount);
  ASSERT_TRUE(run_slots_free(run, f.store));
  EXPECT_TRUE(run_aspects_current(run));
  EXPECT_FALSE(layout_slot_claimed(f.store, run[0].node_id));
  EXPECT_FALSE(layout_slot_claimed(f.store, 999999));

  struct Case {
    const char* what;
    std::function<void(std::vector<RetainedNode>&, LayoutStore&)> spoil;
  } cases[] = {
      {"a taken node", [](auto& n, auto&) { n[kMemoFirst + 1].taken = 1; }},
      {"a node without a path", [](auto& n, auto&) { n[kMemoFirst + 2].path = NodePath(); }},
      {"a slot that is not the node's",
       [](auto& n, auto&) { n[kMemoFirst + 1].layout_index = n[0].layout_index; }},
      {"a slot claimed by this commit",
       [](auto& n, auto& s) { s.keep_node(n[kMemoFirst + 3].layout_index, 0); }},
      // Marked and listed as a frame that ended no layout leaves it: a
      // frame after an ended one finds only the slots it claims dirty.
      {"a dirty layout node",
       [](auto& n, auto& s) {
         const std::uint32_t slot = n[kMemoFirst].layout_index;
         s.node(slot).children_word |= LayoutNode::kDirty;
         s.dirty.push_back(slot);
         s.begin_frame();
       }},
      {"an id the store does not know", [](auto& n, auto&) { n[kMemoFirst + 2].node_id = 424242; }},
  };
  for (const Case& c : cases) {
    RunFrames spoilt;
    spoilt.commit(tree(memoised(7, "m")));
    spoilt.store.begin_frame();
    c.spoil(spoilt.nodes, spoilt.store);
    EXPECT_FALSE(run_slots_free({spoilt.nodes.data() + kMemoFirst, kMemoCount}, spoilt.store))
        << c.what;
  }
  f.store.keep_node(run[3].layout_index, 0);
  EXPECT_TRUE(layout_slot_claimed(f.store, run[3].node_id));

  std::vector<RetainedNode> hinted = f.nodes;
  SemanticRecord record;
  record.alternate = AlternateStyle{PackedStyle{}, 1.5f};
  hinted[kMemoFirst + 2].semantic_record = base::Rc<SemanticRecord>::make(std::move(record));
  EXPECT_FALSE(run_aspects_current({hinted.data() + kMemoFirst, kMemoCount}));
}

}  // namespace
}  // namespace tarn::commit
