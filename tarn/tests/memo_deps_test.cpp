/*
 * Checks when a memoized result may still be reused: reads are written down as dependencies, and
 * each is later compared with a current context or cell version. State cells are noted between
 * state_read_begin and state_read_end, while dependency lists open with begin_dep_list and close
 * with finish_dep_list, which also takes in the noted cells. The version table behind
 * state_versions() outlives a single test and is only bumped upward here, so tests that need an
 * exact version use a cell id of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tarn/memo/deps.h"
#include "tarn/memo/scope.h"
#include "tarn/states/state_reads.h"

namespace tarn {
namespace {

// NaN compares false with everything, so it shows which way a comparison is written: a test for
// "too far apart" lets it pass, a test for "equal" does not.
constexpr float kNaN = NAN;

// A state cell id this test owns, at version `v`.
std::uint32_t cell_at(std::uint32_t id, std::uint64_t v) {
  // Versions can only be raised, one per bump. A cell already past `v` keeps its higher version,
  // so an id shared with another test could break an exact expectation.
  while (state_versions().version(id) < v)
    state_versions().bump(id);
  return id;
}

CompareContext context_with_layout(std::string key, Rect rect) {
  CompareContext c;
  c.layout[key] = rect;
  return c;
}

TEST(StateReads, EndGivesSortedDistinctIdsWithVersions) {
  // Cell 3 is at version 2 before the reading starts, so the 2 expected below comes from the table
  // and not from the notes.
  cell_at(3, 2);
  state_read_begin();
  note_state_read(7);
  note_state_read(3);
  note_state_read(7);
  note_state_read(900000);
  std::vector<StateCellRead> reads = state_read_end();
  // Cell 7 was noted twice and comes out once. Its version is looked up because this test never
  // sets it; cell 900000 was never bumped and reads 0.
  EXPECT_EQ(reads,
            (std::vector<StateCellRead>{{3, 2}, {7, state_versions().version(7)}, {900000, 0}}));
  EXPECT_TRUE(state_read_end().empty()) << "an end without a begin gives nothing";
}

TEST(MemoDeps, EdgeCases) {
  // The recorded rectangle comes first and the current one second: against a recorded width of 10,
  // a current 20 passes and a current 5 fails.
  auto wider = [](const Rect& recorded, const Rect& current) {
    return current.width > recorded.width;
  };
  std::uint32_t cell = cell_at(40, 9);
  struct Case {
    const char* what;
    CompareContext context;
    MemoDep dep;
    bool holds;
  };
  CompareContext on_path;
  on_path.scope_path = "list/row-2/label";
  on_path.scope_rect = {1, 2, 3, 4};
  CompareContext selection;
  selection.selection_rects = base::Rc<std::vector<Rect>>::make(std::vector<Rect>{{0, 0, 10, 10}});
  std::vector<Case> cases;
  // The tolerance applies to the difference: 10.4 against 10.0 is 0.4 and holds, 10.6 is 0.6 and
  // does not.
  cases.push_back({"layout within half a point", context_with_layout("k", {10.4f, 0, 5, 5}),
                   LayoutRectDep{"k", 1, {10.0f, 0, 5, 5}}, true});
  cases.push_back({"layout beyond half a point", context_with_layout("k", {10.6f, 0, 5, 5}),
                   LayoutRectDep{"k", 1, {10.0f, 0, 5, 5}}, false});
  cases.push_back({"layout NaN counts as within", context_with_layout("k", {kNaN, 0, 5, 5}),
                   LayoutRectDep{"k", 1, {10.0f, 0, 5, 5}}, true});
  // The number after the key tells whether the key was there when recorded. With 1 a missing key
  // breaks the dependency; with 0 the absence is just what was recorded, so it holds.
  cases.push_back({"layout key gone", CompareContext{}, LayoutRectDep{"k", 1, {}}, false});
  cases.push_back({"layout absent as recorded", CompareContext{}, LayoutRectDep{"k", 0, {}}, true});
  cases.push_back({"on path, same rect", on_path, OnPathDep{"row-2", 1, {1, 2, 3, 4}}, true});
  // Here a NaN breaks the dependency, unlike in the layout case above.
  cases.push_back(
      {"on path, NaN recorded", on_path, OnPathDep{"row-2", 1, {kNaN, 2, 3, 4}}, false});
  // "row" is only the beginning of the piece "row-2", so it is not on the path; the recorded 0
  // says it was not there before either, and the dependency holds.
  cases.push_back({"piece must match whole", on_path, OnPathDep{"row", 0, {}}, true});
  cases.push_back({"predicate yes", context_with_layout("k", {0, 0, 20, 5}),
                   LayoutTestDep{"k", RectPredicate::plain(wider), 1, {0, 0, 10, 5}}, true});
  cases.push_back({"predicate no", context_with_layout("k", {0, 0, 5, 5}),
                   LayoutTestDep{"k", RectPredicate::plain(wider), 1, {0, 0, 10, 5}}, false});
  cases.push_back({"test expects absence", CompareContext{},
                   LayoutTestDep{"k", RectPredicate::plain(wider), 0, {}}, true});
  cases.push_back(
      {"selection within", selection,
       SelectionRectsDep{base::Rc<std::vector<Rect>>::make(std::vector<Rect>{{0.3f, 0, 10, 10}})},
       true});
  // One rectangle now against none recorded: a different count fails before any tolerance could
  // matter.
  cases.push_back({"selection count differs", selection,
                   SelectionRectsDep{base::Rc<std::vector<Rect>>::make()}, false});
  // The cell stands at 9, so a read at 9 is current and a read at 7 is stale.
  cases.push_back({"state read current", CompareContext{}, StateReadDep{9, cell}, true});
  cases.push_back({"state read stale", CompareContext{}, StateReadDep{7, cell}, false});
  cases.push_back(
      {"cell beyond the table reads 0", CompareContext{}, StateReadDep{0, 800000}, true});
  for (const Case& c : cases)
    EXPECT_EQ(dep_still_holds(c.context, c.dep), c.holds) << c.what;
}

TEST(MemoDeps, EqualityComparesPredicatesByIdentity) {
  auto p = [](const Rect&, const Rect&) { return true; };
  auto q = [](const Rect&, const Rect&) { return true; };
  auto fn = base::Rc<RectPredicate::SharedFn>::make(p);
  EXPECT_EQ(MemoDep(LayoutTestDep{"k", RectPredicate::plain(p), 1, {}}),
            MemoDep(LayoutTestDep{"k", RectPredicate::plain(p), 1, {}}));
  // p and q have the same body but are different functions, so they count as different predicates.
  EXPECT_NE(MemoDep(LayoutTestDep{"k", RectPredicate::plain(p), 1, {}}),
            MemoDep(LayoutTestDep{"k", RectPredicate::plain(q), 1, {}}));
  EXPECT_EQ(MemoDep(LayoutTestDep{"k", RectPredicate::shared(fn), 1, {}}),
            MemoDep(LayoutTestDep{"k", RectPredicate::shared(fn), 1, {}}));
  // The shared function wraps the same p, yet a shared and a plain predicate never compare equal
  // here.
  EXPECT_NE(MemoDep(LayoutTestDep{"k", RectPredicate::shared(fn), 1, {}}),
            MemoDep(LayoutTestDep{"k", RectPredicate::plain(p), 1, {}}));
  EXPECT_EQ(MemoDep(OnPathDep{"k", 0, {1, 2, 3, 4}}), MemoDep(OnPathDep{"k", 0, {}}))
      << "an absent key's rectangle does not count";
}

TEST(MemoDeps, DedupeStateReadsKeepsTheLowestVersionPerCell) {
  // With a single state read there is nothing to merge, and the list keeps its order, state read
  // first.
  std::vector<MemoDep> one{StateReadDep{9, 4}, OnPathDep{"a", 0, {}}};
  dedupe_state_reads(one);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<StateReadDep>(one[0])) << "one read: left as recorded";

  // Cell 4 was read at 9 and at 7 and keeps 7: what was built from the older value is out of date
  // once the cell has moved on. The merged state reads go behind the other dependencies, ordered
  // by cell id.
  std::vector<MemoDep> many{StateReadDep{9, 4}, OnPathDep{"a", 0, {}}, StateReadDep{7, 4},
                            StateReadDep{1, 2}};
  dedupe_state_reads(many);
  EXPECT_EQ(many,
            (std::vector<MemoDep>{OnPathDep{"a", 0, {}}, StateReadDep{1, 2}, StateReadDep{7, 4}}));
}

// Gives each test an open scope with an empty store. The teardown has to close it, because later
// tests check what happens without a scope.
class MemoScopeTest : public ::testing::Test {
 protected:
  void SetUp() override { MemoScope::begin(MemoStore{}, BuildEnvironment{}); }
  void TearDown() override { (void)MemoScope::finish(); }
};

TEST_F(MemoScopeTest, ASectionThatReadNothingGivesAnEmptyListThatHolds) {
  // The result must be handed to finish_dep_list, and the state reading must be opened before that
  // call, since finishing the list ends the reading too.
  bool pushed = begin_dep_list();
  ASSERT_TRUE(pushed);
  state_read_begin();
  std::vector<MemoDep> list = finish_dep_list(pushed);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(deps_still_hold(list));
}

TEST_F(MemoScopeTest, NestedSectionsHandTheirReadsOutward) {
  std::uint32_t cell = cell_at(50, 7);
  bool outer = begin_dep_list();
  state_read_begin();
  bool inner = begin_dep_list();
  state_read_begin();
  note_state_read(cell);
  // The cell is noted at 7, bumped twice and noted again at 9. The single entry that comes out
  // carries 9, unlike reads recorded directly as dependencies, where the lowest version wins.
  state_versions().bump(cell);
  state_versions().bump(cell);
  note_state_read(cell);
  memo_record_deps(std::vector<MemoDep>{LayoutRectDep{"k", 0, {}}, LayoutRectDep{"k", 0, {}}});
  std::vector<MemoDep> inner_list = finish_dep_list(inner);
  EXPECT_EQ(inner_list, (std::vector<MemoDep>{LayoutRectDep{"k", 0, {}}, StateReadDep{9, cell}}))
      << "the same dependency recorded twice is kept once";
  // The outer section noted nothing itself; its list is what the inner section passed on when it
  // finished.
  std::vector<MemoDep> outer_list = finish_dep_list(outer);
  EXPECT_EQ(outer_list, inner_list);
  EXPECT_TRUE(deps_still_hold(outer_list));
  // One bump takes the cell from 9 to 10, which is enough to make the list stale.
  state_versions().bump(cell);
  EXPECT_FALSE(deps_still_hold(outer_list));
  EXPECT_TRUE(memo_key_registered("k"));
}

TEST_F(MemoScopeTest, TwoReadsAtDifferentVersionsKeepTheFirst) {
  std::uint32_t cell = cell_at(60, 7);
  bool pushed = begin_dep_list();
  state_read_begin();
  memo_record_deps(std::vector<MemoDep>{StateReadDep{7, cell}, StateReadDep{9, cell}});
  std::vector<MemoDep> list = finish_dep_list(pushed);
  EXPECT_EQ(list, (std::vector<MemoDep>{StateReadDep{7, cell}}));
  // The cell now matches the later of the two reads, but the list kept 7 and so still fails.
  cell_at(cell, 9);
  EXPECT_FALSE(deps_still_hold(list));
}

TEST_F(MemoScopeTest, RecordingRegistersWithTheFrame) {
  ASSERT_TRUE(begin_dep_list());
  memo_record_deps(std::vector<MemoDep>{OnPathDep{"a", 1, {}},
                                        SelectionRectsDep{base::Rc<std::vector<Rect>>::make()}});
  // Recording has effects at once, before the list is finished: the path dependency sets the mark,
  // and the selection is registered under its own key.
  EXPECT_TRUE(memo_path_marked());
  EXPECT_TRUE(memo_key_registered(kSelectionKey));
  state_read_begin();
  (void)finish_dep_list(true);
}

TEST_F(MemoScopeTest, CurrentHashIsSetAndRestored) {
  // The call returns the hash that was current before, which lets a caller put it back afterwards.
  EXPECT_EQ(memo_set_current(42), std::nullopt);
  EXPECT_EQ(memo_current_hash(), 42u);
  EXPECT_EQ(memo_set_current(std::nullopt), 42u);
}

TEST(MemoScope, FinishHandsTheStoreBackWithItsGeneration) {
  MemoStore store;
  store.begin_build();
  MemoScope::begin(std::move(store), BuildEnvironment{});
  // The store was at generation 1 after its own begin_build; opening the scope starts another
  // build, hence 2.
  EXPECT_EQ(MemoScope::finish().generation(), 2u);
  EXPECT_TRUE(deps_still_hold(std::vector<MemoDep>{LayoutRectDep{"gone", 1, {}}}))
      << "without a frame every list holds";
}

TEST(MemoScope, EnvironmentHashSeesTheSelectedColours) {
  BuildEnvironment a;
  a.colors = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{}, Color{}};
  // b differs from a first only in its text, which leaves the hash alone, then also in its
  // selector, which changes it.
  BuildEnvironment b = a;
  b.text = "not hashed";
  EXPECT_EQ(environment_hash(a), environment_hash(b));
  b.selector = 1;
  EXPECT_NE(environment_hash(a), environment_hash(b));
}

TEST(MemoScopeDeathTest, FinishWithoutAScopeStops) {
  // No scope may be open here. The death test runs the call in a child process and looks for "memo
  // scope" in its error output.
  EXPECT_DEATH((void)MemoScope::finish(), "memo scope");
}

}  // namespace
}  // namespace tarn
