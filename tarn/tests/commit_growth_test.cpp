/*
 * Commits a column list whose rows are added, removed, resized or reordered, then checks the
 * growth state the commit leaves behind. A row's height is driven by a spring follower: `position`
 * is the height shown now, `goal` the height it moves to. Time is not stepped, so a follower read
 * after a commit shows where a movement starts. The commit tests share a fixture that commits
 * three rows and then sets the clock to 1.0, from which expected times are counted. The fill-line
 * test and the last reorder test call their functions directly, without a runtime.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/app_view.h"
#include "tarn/runtime/commit/apply_growth.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/virtual_list/row_reorder/shifts.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn::commit {
namespace {

using test::commit;
using test::make_runtime;

// The `min_duration` expected of a follower set moving by the list's own motion, 1.15 * 0.3 =
// 0.345. A row that snaps has 0 instead, as the first-pass test shows.
constexpr float kResponse = 1.15f * 0.3f;
// Differs from `kOther` in the third value alone, 0.25 against 0.5, which is enough to keep rows
// out of a common run.
constexpr RowSpring kOwn{RowSpringKind::Spring, 0.0f, 0.25f, 0.0f};
constexpr RowSpring kOther{RowSpringKind::Spring, 0.0f, 0.5f, 0.0f};

struct Row {
  Row(std::string k, float h, std::optional<RowSpring> s = std::nullopt)
      : key(std::move(k)), height(h), spring(s) {}
  std::string key;
  float height = 20.0f;
  // Empty means that the row moves with the list's motion.
  std::optional<RowSpring> spring;
};

// A column list of fixed-height rows inside a root column.
class ListView final : public AppView {
 public:
  // Builds the tree anew from the public fields, which tests edit between commits. The keys tie a
  // row to its node in the previous commit, so an id read earlier still names the same row
  // afterwards.
  El view() override {
    El list = El{}.key("list").growth(GrowthSpec{}).width(Dimension::points(width)).gap(0, gap);
    list.style.flex_bits = 1;
    std::vector<El> children;
    for (const Row& row : rows) {
      El r = El{}.key(row.key).height(Dimension::points(row.height));
      if (row.spring) r = std::move(r).row_spring(*row.spring);
      children.push_back(std::move(r));
    }
    El root = El{}.key("root");
    root.style.flex_bits = 1;
    // Drops the list as a whole, so that a later commit can bring it back as a list that enters.
    if (!list_shown) return root;
    return std::move(root).child(std::move(list).children(std::move(children)));
  }

  std::vector<Row> rows;
  float width = 200.0f;
  float gap = 0.0f;
  bool list_shown = true;
};

// Passes over detached nodes, so a removed row cannot be looked up by key; tests read its id
// before the commit that removes it. A missing key records a failure and goes on with 0.
std::uint64_t id_of(const Runtime& rt, std::string_view key) {
  for (const RetainedNode& n : rt.tree.nodes)
    if (n.key == key && !n.detached) return n.node_id;
  ADD_FAILURE() << "no node keyed " << key;
  return 0;
}

// Throws if the list has no state. The reference goes into the runtime's map, so tests fetch it
// again after a further commit.
const GrowthState& state_of(const Runtime& rt) {
  return rt.motion.growth_states.at(id_of(rt, "list"));
}

const SpringFollower& follower_of(const Runtime& rt, std::uint64_t id) {
  return rt.motion.growth_followers.at(id);
}

std::vector<std::uint64_t> ids(const Runtime& rt, const std::vector<std::string>& keys) {
  std::vector<std::uint64_t> out;
  for (const std::string& k : keys)
    out.push_back(id_of(rt, k));
  return out;
}

// A list committed once, with rows a, b and c of heights 20, 30 and 40.
struct Committed {
  Committed() {
    // With no gap the tops are a 0, b 20 and c 50. Later expectations build on these numbers.
    view.rows = {{"a", 20.0f}, {"b", 30.0f}, {"c", 40.0f}};
    commit(*rt, view);
    // Set after the first commit, so the times recorded by later commits are 1.0 plus a delay.
    rt->motion.clock = 1.0;
  }
  std::unique_ptr<Runtime> rt = make_runtime();
  ListView view;
};

TEST(CommitGrowth, TheFirstPassAnimatesNothing) {
  Committed t;
  const GrowthState& s = state_of(*t.rt);
  EXPECT_EQ(s.order, ids(*t.rt, {"a", "b", "c"}));
  EXPECT_EQ(s.row_offsets.at(id_of(*t.rt, "b")), 20.0f);
  EXPECT_EQ(s.row_offsets.at(id_of(*t.rt, "c")), 50.0f);
  EXPECT_EQ(s.last_width, 200.0f);
  EXPECT_FALSE(s.growing);
  EXPECT_FALSE(s.moving);
  for (const char* key : {"a", "b", "c"}) {
    // Position equal to goal means that the row stands at full height from the start, with no
    // growth from zero.
    const SpringFollower& f = follower_of(*t.rt, id_of(*t.rt, key));
    EXPECT_EQ(f.position, f.goal) << key;
    EXPECT_EQ(f.min_duration, 0.0f) << key;
  }
  EXPECT_EQ(follower_of(*t.rt, id_of(*t.rt, "c")).position, 40.0f);
}

TEST(CommitGrowth, AnAddedRowGrowsFromZero) {
  Committed t;
  // Inserted between a and b, so the recorded order must place it there and not append it.
  t.view.rows.insert(t.view.rows.begin() + 1, Row{"new", 24.0f});
  commit(*t.rt, t.view);
  const SpringFollower& f = follower_of(*t.rt, id_of(*t.rt, "new"));
  EXPECT_EQ(f.position, 0.0f);
  EXPECT_EQ(f.goal, 24.0f);
  EXPECT_FLOAT_EQ(f.min_duration, kResponse);
  const GrowthState& s = state_of(*t.rt);
  EXPECT_EQ(s.order, ids(*t.rt, {"a", "new", "b", "c"}));
  EXPECT_TRUE(s.growing);
  EXPECT_TRUE(s.moving);
}

TEST(CommitGrowth, RowsOfAListThatEntersStartAtFullHeight) {
  Committed t;
  t.view.list_shown = false;
  // Urgency 3 removes the list without folding its rows, so the next commit sees a new list and
  // not one that is still leaving.
  commit(*t.rt, t.view, 3);
  t.view.list_shown = true;
  t.view.rows.push_back(Row{"d", 12.0f});
  commit(*t.rt, t.view);
  // "d" is a new row as well, but its list is new too, so it starts at 12 and not at 0 as a row
  // added to a standing list does.
  const SpringFollower& f = follower_of(*t.rt, id_of(*t.rt, "d"));
  EXPECT_EQ(f.position, 12.0f);
  EXPECT_EQ(f.goal, 12.0f);
}

TEST(CommitGrowth, ARemovedRowKeepsItsPlaceAndFolds) {
  struct Case {
    const char* name;
    std::optional<RowSpring> spring;
    double fold_at;
    float goal;
  };
  // With the list's motion the fold waits until 1.0 + 0.15 = 1.15, and until then the goal stays
  // at the full 30. With its own spring the fold time is the current clock, so the goal is 0 right
  // away.
  const std::vector<Case> cases = {
      {"with the list's motion, after a delay", std::nullopt, 1.15, 30.0f},
      {"with its own spring, at once", kOwn, 1.0, 0.0f},
  };
  for (const Case& c : cases) {
    Committed t;
    t.view.rows[1].spring = c.spring;
    // Commits the spring while b is still present. The view that removes the row no longer
    // mentions it, so the spring has to be known from an earlier commit.
    commit(*t.rt, t.view);
    const std::uint64_t b = id_of(*t.rt, "b");
    const std::vector<std::uint64_t> order = ids(*t.rt, {"a", "b", "c"});
    t.view.rows.erase(t.view.rows.begin() + 1);
    commit(*t.rt, t.view);
    const GrowthState& s = state_of(*t.rt);
    EXPECT_EQ(s.order, order) << c.name;
    ASSERT_TRUE(s.fold_times.contains(b)) << c.name;
    EXPECT_DOUBLE_EQ(s.fold_times.at(b), c.fold_at) << c.name;
    EXPECT_EQ(follower_of(*t.rt, b).goal, c.goal) << c.name;
    EXPECT_TRUE(s.row_offsets.contains(b)) << c.name << ": a folding row keeps its offset";
  }
}

TEST(CommitGrowth, RemovedRowsDoNotFoldWhereNothingAnimates) {
  struct Case {
    const char* name;
    std::uint8_t urgency;
    std::uint8_t reduced;
    bool folds;
  };
  // Reduced motion does not stop a removed row from folding, although it makes a changed height
  // snap, as the next test shows.
  const std::vector<Case> cases = {
      {"a plain commit", 0, 0, true},
      {"urgency 3", 3, 0, false},
      {"reduced motion still folds", 0, 1, true},
  };
  for (const Case& c : cases) {
    Committed t;
    // Read before the removal, while the key still finds a live node.
    const std::uint64_t b = id_of(*t.rt, "b");
    t.rt->motion.reduced_motion = c.reduced;
    t.view.rows.erase(t.view.rows.begin() + 1);
    commit(*t.rt, t.view, c.urgency);
    EXPECT_EQ(t.rt->motion.growth_followers.contains(b), c.folds) << c.name;
    EXPECT_EQ(state_of(*t.rt).fold_times.contains(b), c.folds) << c.name;
  }
}

TEST(CommitGrowth, EveryRowSnapsWhereNothingAnimates) {
  struct Case {
    const char* name;
    std::uint8_t urgency;
    std::uint8_t reduced;
    bool resize;
  };
  const std::vector<Case> cases = {
      {"urgency 3", 3, 0, false},
      {"reduced motion", 0, 1, false},
      {"a resized window", 0, 0, true},
  };
  for (const Case& c : cases) {
    Committed t;
    t.rt->motion.reduced_motion = c.reduced;
    // The window was 600 high, so this commit sees a resize.
    if (c.resize) t.rt->metrics.logical_height = 500.0f;
    t.view.rows[0].height = 50.0f;
    commit(*t.rt, t.view, c.urgency);
    // Row a goes from 20 to 50. Snapping puts the position at 50 within the commit and leaves no
    // velocity, where a plain commit would still show 20.
    const SpringFollower& f = follower_of(*t.rt, id_of(*t.rt, "a"));
    EXPECT_EQ(f.position, 50.0f) << c.name;
    EXPECT_EQ(f.goal, 50.0f) << c.name;
    EXPECT_EQ(f.velocity, 0.0f) << c.name;
  }
}

TEST(CommitGrowth, AChangedHeightMovesToIt) {
  Committed t;
  t.view.rows[0].height = 50.0f;
  commit(*t.rt, t.view);
  const SpringFollower& f = follower_of(*t.rt, id_of(*t.rt, "a"));
  // The commit sets a new goal but leaves the position at the old height; the movement itself
  // takes place as time passes.
  EXPECT_EQ(f.position, 20.0f);
  EXPECT_EQ(f.goal, 50.0f);
  EXPECT_FLOAT_EQ(f.min_duration, kResponse);
}

TEST(CommitGrowth, AShrinkingRowDropsWhatLayBelowTheWindowAtOnce) {
  struct Case {
    const char* name;
    float old_top;
    float floor;
    float shown;
  };
  // The old row is 40 high and the window 600: from a top of 570 its last
  // 10 points lay below the window, from 500 none.
  const std::vector<Case> cases = {
      {"partly below the window", 570.0f, 30.0f, 30.0f},
      {"inside the window", 500.0f, 100.0f, 40.0f},
  };
  for (const Case& c : cases) {
    Committed t;
    t.view.rows[2].spring = kOwn;
    commit(*t.rt, t.view);
    const std::uint64_t id = id_of(*t.rt, "c");
    // The painted rectangle is put in by hand. Painted records are indexed like the nodes, so the
    // array is sized and the index looked up after the commit that made this tree.
    t.rt->paint.painted.assign(t.rt->tree.nodes.size(), PaintedRecord{});
    t.rt->paint.painted[t.rt->tree.node_ids.at(id)].rect = Rect{0.0f, c.old_top, 200.0f, 40.0f};
    t.view.rows[2].height = 20.0f;
    commit(*t.rt, t.view);
    const SpringFollower& f = follower_of(*t.rt, id);
    EXPECT_EQ(f.floor, c.floor) << c.name;
    EXPECT_EQ(f.position, c.shown) << c.name;
    EXPECT_EQ(f.goal, 20.0f) << c.name;
  }
}

TEST(CommitGrowth, RunsThatNoLongerHoldAreDropped) {
  Committed t;
  // Both rows are added in one commit to a list that already stands, which is what makes them a
  // run; rows of a first pass do not animate.
  t.view.rows.push_back(Row{"x", 10, kOwn});
  t.view.rows.push_back(Row{"y", 10, kOwn});
  commit(*t.rt, t.view);
  ASSERT_EQ(state_of(*t.rt).runs.size(), 1u);
  commit(*t.rt, t.view);
  EXPECT_EQ(state_of(*t.rt).runs.size(), 1u) << "nothing changed";
  // Moves the goal of y from 10 to 30. The two rows no longer grow as they did when the run was
  // formed, so it must go.
  t.view.rows.back().height = 30.0f;
  commit(*t.rt, t.view);
  EXPECT_TRUE(state_of(*t.rt).runs.empty()) << "a row's goal moved";
}

TEST(CommitGrowth, AWidthChangeAboveAQuarterPointHoldsHeightChanges) {
  struct Case {
    float width;
    bool held;
  };
  // The list was 200 wide. A change of exactly 0.25 is still within the limit, and 201 is beyond
  // it.
  for (const Case c : {Case{200.25f, false}, Case{201.0f, true}}) {
    Committed t;
    t.view.width = c.width;
    t.view.rows[0].height = 50.0f;
    commit(*t.rt, t.view);
    const GrowthState& s = state_of(*t.rt);
    const std::uint64_t a = id_of(*t.rt, "a");
    EXPECT_EQ(s.hold.has_value(), c.held) << c.width;
    EXPECT_EQ(s.held_heights.contains(a), c.held) << c.width;
    // While held, the goal stays at the old 20 and the new height of 50 waits in `held_heights`.
    EXPECT_EQ(follower_of(*t.rt, a).goal, c.held ? 20.0f : 50.0f) << c.width;
    if (!c.held) continue;
    // The clock stands at 1.0, so the hold runs from 0.12 to 0.4 after the commit.
    EXPECT_DOUBLE_EQ(s.hold->from, 1.12);
    EXPECT_DOUBLE_EQ(s.hold->until, 1.4);
    EXPECT_EQ(s.held_heights.at(a), 50.0f);
    EXPECT_TRUE(s.growing) << "a held height counts as growing";
  }
}

TEST(CommitGrowth, AListWithoutRowsKeepsItsLead) {
  Committed t;
  GrowthState& s = t.rt->motion.growth_states.at(id_of(*t.rt, "list"));
  // A value put in by hand, so that finding it afterwards shows the commit left it alone.
  s.lead = 7.0f;
  t.view.rows.clear();
  // Urgency 3 drops the rows without a fold. After a plain commit the list would still have
  // folding rows and would not be empty.
  commit(*t.rt, t.view, 3);
  EXPECT_EQ(state_of(*t.rt).lead, 7.0f);
}

TEST(CommitGrowth, RowsAddedTogetherWithOneSpringFormARun) {
  struct Case {
    const char* name;
    std::vector<Row> added;
    std::vector<std::vector<std::string>> runs;
  };
  // In the second case z does start a new group, but it is alone in it, and a group of one is not
  // recorded. So one run of x and y is expected, not two.
  const std::vector<Case> cases = {
      {"two with the same spring", {{"x", 10, kOwn}, {"y", 10, kOwn}}, {{"x", "y"}}},
      {"a different spring starts a new run",
       {{"x", 10, kOwn}, {"y", 10, kOwn}, {"z", 10, kOther}},
       {{"x", "y"}}},
      {"a single row never forms one", {{"x", 10, kOwn}}, {}},
      {"rows with the list's motion grow alone", {{"x", 10}, {"y", 10}}, {}},
  };
  for (const Case& c : cases) {
    Committed t;
    t.view.rows.insert(t.view.rows.end(), c.added.begin(), c.added.end());
    commit(*t.rt, t.view);
    std::vector<std::vector<std::uint64_t>> want;
    // Keys are turned into ids after the commit, because the added rows have no nodes before it.
    for (const auto& run : c.runs)
      want.push_back(ids(*t.rt, run));
    std::vector<std::vector<std::uint64_t>> got;
    for (const GrowthRun& run : state_of(*t.rt).runs)
      got.push_back(run.row_ids);
    EXPECT_EQ(got, want) << c.name;
  }
}

TEST(CommitGrowth, RunsAreDroppedWhereNothingAnimates) {
  Committed t;
  t.view.rows.push_back(Row{"x", 10, kOwn});
  t.view.rows.push_back(Row{"y", 10, kOwn});
  commit(*t.rt, t.view);
  ASSERT_EQ(state_of(*t.rt).runs.size(), 1u);
  // The rows are unchanged. A plain commit would keep the run, so it is the urgency that drops it.
  commit(*t.rt, t.view, 3);
  EXPECT_TRUE(state_of(*t.rt).runs.empty());
}

TEST(CommitGrowth, AReorderShiftsMovedRowsOnlyWhileTheOrderChanges) {
  Committed t;
  t.view.gap = 0.0f;
  std::swap(t.view.rows[0], t.view.rows[2]);
  commit(*t.rt, t.view);
  const GrowthState& s = state_of(*t.rt);
  EXPECT_EQ(s.order, ids(*t.rt, {"c", "b", "a"}));
  // Old tops a 0, b 20, c 50; new tops c 0, b 40, a 70.
  EXPECT_EQ(s.reorder.shifts.at(id_of(*t.rt, "c")), 50.0f);
  // A shift is the old top less the new one, here 20 - 40 = -20. Added to the new place, it puts
  // the row back where it stood before the commit.
  EXPECT_EQ(s.reorder.shifts.at(id_of(*t.rt, "b")), -20.0f);
  EXPECT_EQ(s.reorder.shifts.at(id_of(*t.rt, "a")), -70.0f);
  // The query takes a node's index, not its id, hence the lookup in `node_ids`.
  const std::uint32_t a = t.rt->tree.node_ids.at(id_of(*t.rt, "a"));
  EXPECT_EQ(row_reorder_shift(t.rt->motion, t.rt->tree.nodes, a), -70.0);

  // Same rows in the same order as the last commit, so the shifts must not carry over.
  commit(*t.rt, t.view);
  EXPECT_TRUE(state_of(*t.rt).reorder.shifts.empty());
}

TEST(CommitGrowth, JoinedRowsLastOnlyWhileTheOrderHolds) {
  Committed t;
  // Made by hand, since the test is about how long a joined row is kept and not about how one
  // comes to be.
  const JoinedRow joined{0, 4.0f, 0, id_of(*t.rt, "a"), 1, 10.0f, id_of(*t.rt, "b"), 2, 10.0f};
  t.rt->motion.growth_states.at(id_of(*t.rt, "list")).joined = {joined};
  commit(*t.rt, t.view);
  EXPECT_EQ(state_of(*t.rt).joined.size(), 1u) << "same rows, same order";

  std::swap(t.view.rows[0], t.view.rows[1]);
  commit(*t.rt, t.view);
  EXPECT_TRUE(state_of(*t.rt).joined.empty());
}

TEST(CommitGrowth, AFillingRowHoldsBackItsUnfilledLine) {
  struct Case {
    FillLine line;
    float width;
    float scale;
    bool single;
    float want;
  };
  // A line that fills the width or runs past it holds back nothing. Width 0 gives the full amount,
  // 10.40625, and a line filled to a quarter about three quarters of that, 7.796875. Doubling the
  // line and the scale together changes nothing. The wanted values are whole 64ths, such as 499/64
  // = 7.796875, so they can be compared exactly.
  const std::vector<Case> cases = {
      {{25, 20}, 100, 1, true, 7.796875f}, {{25, 20}, 100, 1, false, 12.296875f},
      {{100, 20}, 100, 1, true, 0.0f},     {{300, 20}, 100, 1, true, 0.0f},
      {{50, 40}, 100, 2, true, 7.796875f}, {{0, 20}, 0, 1, true, 10.40625f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fill_hold_back(c.line, c.width, c.scale, c.single), c.want)
        << c.line.visible_width << " of " << c.width << " at " << c.scale;
}

// Rows 1 to 3 stand 10, 20 and 30 high, 4 and 5 have no height follower,
// 6 stands 0.01 high; each case moves rows from one order to the next.
TEST(RowReorder, ShiftsEveryMovedRowToItsOldTop) {
  using Shifts = std::unordered_map<std::uint64_t, float, base::FxIdHash>;
  // Rows 7 and 8 stand 40 and 60 high. Heights are read from the followers' current positions, so
  // the other fields can keep their defaults.
  std::unordered_map<std::uint64_t, SpringFollower, base::FxIdHash> followers;
  for (const auto& [id, height] :
       {std::pair{1u, 10.0f}, {2u, 20.0f}, {3u, 30.0f}, {6u, 0.01f}, {7u, 40.0f}, {8u, 60.0f}})
    followers[id].position = height;
  struct Case {
    const char* name;
    std::vector<std::uint64_t> before;
    std::vector<std::uint64_t> after;
    float gap;
    bool enabled;
    Shifts want;
  };
  // First case, gap 4: the old tops are 0, 14 and 38, the new ones 24 for row 1, 0 for row 2 and
  // 38 for row 3. That gives 0 - 24 = -24 and 14 - 0 = 14, and row 3 has no entry. Rows pushed
  // along by an insertion or a removal get no shift as long as those that remain keep their order.
  // In the last case row 3 moves by 0.01, less than 1/64, and is left out.
  const Case cases[] = {
      {"two swapped of three", {1, 2, 3}, {2, 1, 3}, 4.0f, true, {{1, -24.0f}, {2, 14.0f}}},
      {"A 40 and B 60 swapped, gap 8", {7, 8}, {8, 7}, 8.0f, true, {{8, 48.0f}, {7, -68.0f}}},
      {"the same order", {1, 2, 3}, {1, 2, 3}, 4.0f, true, {}},
      {"a row inserted at the top", {1, 2}, {3, 1, 2}, 4.0f, true, {}},
      {"a row gone, the rest in order", {1, 2, 3}, {1, 3}, 4.0f, true, {}},
      {"motion off", {1, 2, 3}, {2, 1, 3}, 4.0f, false, {}},
      {"rows without a follower count no height",
       {4, 1},
       {1, 4},
       4.0f,
       true,
       {{1, 4.0f}, {4, -14.0f}}},
      {"a move under 1/64 is none", {6, 3}, {3, 6}, 0.0f, true, {{6, -30.0f}}},
  };
  for (const Case& c : cases) {
    // Starts with a shift for row 9, which is in none of the orders. It must be cleared in each
    // case, even with motion off or the order unchanged, and a row without an entry answers 0.
    RowReorder reorder{Shifts{{9, 1.0f}}};
    compute_row_reorder(reorder, c.enabled, c.before, c.after, c.gap, followers);
    EXPECT_EQ(reorder.shifts, c.want) << c.name;
    EXPECT_EQ(reorder.shift_of(9), 0.0f) << c.name << ": the last commit's shifts are gone";
  }
}

}  // namespace
}  // namespace tarn::commit
