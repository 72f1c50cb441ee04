/*
 * Drives a focus record through commands and reads it back as text, then checks what depends on
 * it: the memory kept per landmark, finding list items by typed letters, and the choice of tab
 * stops and rings. Applying a command alters the record and answers whether the focused path
 * moved. The queries take that record together with the node tree, so the later tests set up a
 * small tree, change the record or a node and ask again. State carries over within a test, so the
 * order of its calls matters, while each test starts from its own record or runtime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tarn/runtime/focus/focus_command.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_set.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/typeahead.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;
using namespace focus_command;

// The record as one line: the focused or last path, the flags that are
// set, and the restore path.
std::string describe(const FocusRecord& f) {
  // The flags follow in a fixed order, so whole lines can be compared. A last path is printed only
  // while nothing is focused; a row that expects a focused record therefore says nothing about it.
  std::string out = f.focused_key ? "focused " + *f.focused_key
                                  : "unfocused" + (f.last_path ? " from " + *f.last_path : "");
  if (f.ring) out += " ring";
  if (f.restore_pending) out += " pending";
  if (f.focus_visible) out += " visible";
  if (f.within_visible) out += " within";
  if (f.restore_path) out += " restore " + *f.restore_path;
  return out;
}

// One record runs through the whole table, so a row starts from the state the row above left, and
// inserting or moving a row changes what the later ones must expect.
TEST(FocusCommands, EachCommandChangesOnlyWhatItNames) {
  struct Step {
    const char* name;
    FocusCommand command;
    // The value focus_state_apply returns. It is true just for the rows where the focused path
    // becomes another one or none; turning the ring on yields false although the record changes.
    bool changed;
    std::string after;
  };
  // A Set whose second value is true marks a focused record both visible and within, but a blurred
  // one only visible. The restore path depends on what came before: x was set while b had focus,
  // so the blur leaves x. Focusing c drops x, so the last blur finds none and fills in c itself.
  const std::vector<Step> steps = {
      {"a ring while unfocused does nothing", SetRing{true}, false, "unfocused"},
      {"keyboard focus shows indication", Set{"a", true, false}, true, "focused a visible within"},
      {"", SetRing{true}, false, "focused a ring visible within"},
      {"the same path again keeps the ring, clears the restore path", Set{"a", false, false}, false,
       "focused a ring"},
      {"", SetRestorePath{"x"}, false, "focused a ring restore x"},
      {"a new path drops the ring and the restore path", Set{"b", false, true}, true, "focused b"},
      {"", SetRestorePath{"x"}, false, "focused b restore x"},
      {"a blur keeps the earlier restore path", Set{std::nullopt, false, false}, true,
       "unfocused from b pending restore x"},
      {"a second blur changes nothing", Set{std::nullopt, true, false}, false,
       "unfocused from b pending visible restore x"},
      {"", ClearRestorePending{}, false, "unfocused from b visible restore x"},
      {"", ForgetLastPath{}, false, "unfocused visible restore x"},
      {"", HideFocus{}, false, "unfocused restore x"},
      {"", Set{"c", true, false}, true, "focused c visible within"},
      {"in the focused state, these do nothing", ClearRestorePending{}, false,
       "focused c visible within"},
      {"", ForgetLastPath{}, false, "focused c visible within"},
      {"", ClearWithin{}, false, "focused c visible"},
      {"", ShowFocus{}, false, "focused c visible"},
      {"a blur without a restore path keeps the path that lost focus",
       Set{std::nullopt, true, false}, true, "unfocused from c pending visible restore c"},
  };
  FocusRecord focus;
  for (const Step& s : steps) {
    EXPECT_EQ(focus_state_apply(focus, s.command), s.changed) << s.name << " → " << s.after;
    EXPECT_EQ(describe(focus), s.after) << s.name;
  }
}

TEST(FocusCommands, LandmarksRememberTheirLastFocusNewestFirst) {
  FocusRecord focus;
  // Seventeen writes must exceed kScopeMemoryLimit for main0 to fall out. The second write for
  // main5 tests replacement only if main5 is still held, which takes a limit of at least 12 (main5
  // to main16).
  for (int i = 0; i < 17; ++i)
    remember_scope_focus(focus, fmt::format("main{}", i), fmt::format("main{}/item", i));
  EXPECT_EQ(focus.scope_memory.size(), kScopeMemoryLimit);
  EXPECT_EQ(recall_scope_focus(focus, "main0"), std::nullopt) << "the oldest went";
  // Writing a held landmark again moves it to the front and replaces its path; a second entry for
  // it would use up a place in the limited list.
  remember_scope_focus(focus, "main5", "main5/other");
  EXPECT_EQ(focus.scope_memory.front().scope_path, "main5");
  EXPECT_EQ(std::ranges::count(focus.scope_memory, std::string("main5"), &ScopeFocus::scope_path),
            1);
  EXPECT_EQ(recall_scope_focus(focus, "main5"), "main5/other");
}

TEST(FocusCommands, FocusSetRemembersTheLandmarkAndAnswersWhetherFocusMoved) {
  auto rt = make_runtime();
  const auto root = add_node(*rt, std::nullopt, "root");
  const auto nav = add_node(*rt, root, "nav");
  const auto link = add_node(*rt, nav, "link");
  const auto plain = add_node(*rt, root, "plain");
  // The role makes nav a landmark. It has to be set before the first move, because that move files
  // link under nav.
  rt->tree.nodes[nav].role = "navigation";
  FocusRecord& focus = rt->focus_state.focus;
  const FocusSetCx cx{focus, rt->pending_replies, rt->tree.nodes};
  EXPECT_TRUE(move_focus_record(cx, std::string(rt->tree.nodes[link].path), true, false));
  EXPECT_FALSE(move_focus_record(cx, std::string(rt->tree.nodes[link].path), true, false));
  // plain sits directly under root, which has no role, so this counts as a change of focus but
  // leaves the memory with its one entry for nav.
  EXPECT_TRUE(move_focus_record(cx, std::string(rt->tree.nodes[plain].path), false, false));
  EXPECT_EQ(recall_scope_focus(focus, rt->tree.nodes[nav].path), rt->tree.nodes[link].path);
  EXPECT_EQ(focus.scope_memory.size(), 1u) << "outside every landmark, nothing is remembered";
}

// A list of items labelled as given, the second one focused.
struct ItemList {
  // The labels double as node keys, and items keeps the nodes in label order, so a position in
  // items is also a position in the label list.
  explicit ItemList(const std::vector<std::string>& labels) : rt(make_runtime()) {
    const auto list = add_node(*rt, std::nullopt, "list");
    rt->tree.nodes[list].role = "listbox";
    for (const std::string& label : labels) {
      const auto item = add_node(*rt, list, label);
      Semantics sem;
      sem.label = label;
      rt->tree.nodes[item].semantics = base::Rc<Semantics>::make(std::move(sem));
      items.push_back(item);
    }
  }

  std::unique_ptr<Runtime> rt;
  std::vector<std::uint32_t> items;
};

TEST(Typeahead, WordsWithinASecondAndRepeatedLetters) {
  struct Key {
    std::string text;
    double at;
    std::optional<std::uint32_t> found;
  };
  struct Case {
    const char* name;
    std::vector<Key> keys;
  };
  // Expected results are positions in items, not node indexes. With Apple (1) current, b finds
  // Banana (2), then Bob (3), then wraps to Beta (0). A gap of exactly 1.0 s still joins b and o
  // into bo, giving Bob (3); after 1.5 s, o stands alone and gives Orange (4). The second a starts
  // after Avocado (5) and passes éclair and Beta to reach Apple (1).
  const std::vector<Case> cases = {
      {"b again and again cycles from after the current item",
       {{"b", 0.0, 2}, {"b", 0.9, 3}, {"b", 1.8, 0}}},
      {"b then o within a second looks for bo from the first item", {{"b", 0.0, 2}, {"o", 1.0, 3}}},
      {"o 1.5 s after b looks for o alone", {{"b", 0.0, 2}, {"o", 1.5, 4}}},
      {"aa is the single letter a, cycling on", {{"a", 0.0, 5}, {"a", 0.5, 1}}},
      {"a capital accented letter matches its small form", {{"É", 0.0, 6}}},
      {"nothing begins with z", {{"z", 0.0, std::nullopt}}},
  };
  const std::vector<std::string> labels = {"Beta",   "Apple",   "Banana", "Bob",
                                           "Orange", "Avocado", "éclair"};
  for (const Case& c : cases) {
    // A fresh list per case, because the letters typed so far are held in its focus_state and
    // would run into the next case, whose times start again at 0.
    ItemList list(labels);
    std::uint32_t current = 1;
    for (const Key& k : c.keys) {
      const std::optional<std::uint32_t> found = typeahead_find(
          list.rt->focus_state, list.rt->tree.nodes, list.items, current, k.text, k.at);
      EXPECT_EQ(found, k.found) << c.name << ", key " << k.text << " at " << k.at;
      // A hit becomes the current item for the next key, which is what makes a repeated letter
      // cycle; a miss leaves it where it was.
      if (found) current = *found;
    }
  }
}

TEST(Typeahead, ClearingForgetsTheWord) {
  ItemList list({"Beta", "Bob"});
  FocusState& focus = list.rt->focus_state;
  EXPECT_EQ(typeahead_find(focus, list.rt->tree.nodes, list.items, 0, "b", 0.0), 1u);
  // Without the clear, o coming 0.1 s after b would make bo and find Bob. Alone it matches neither
  // label.
  typeahead_clear(focus);
  EXPECT_EQ(typeahead_find(focus, list.rt->tree.nodes, list.items, 1, "o", 0.1), std::nullopt)
      << "o alone, not bo";
  EXPECT_FALSE(takes_typeahead("group"));
  EXPECT_TRUE(takes_typeahead("tablist"));
}

TEST(FocusQueries, AFocusGroupIsOneTabStop) {
  auto rt = make_runtime();
  const auto root = add_node(*rt, std::nullopt, "root");
  const auto group = add_node(*rt, root, "group");
  const auto a = add_node(*rt, group, "a");
  const auto b = add_node(*rt, group, "b");
  const auto card = add_node(*rt, group, "card");
  const auto inner = add_node(*rt, card, "inner");
  const auto alone = add_node(*rt, root, "alone");
  // Makes the semantics on first use, since there is nowhere to write a flag until then. Later
  // calls for the same node keep what is set: b stays focusable when it is marked selected.
  const auto behave = [&](std::uint32_t i) -> Behaviour& {
    RetainedNode& node = rt->tree.nodes[i];
    if (!node.semantics) node.semantics = base::Rc<Semantics>::make();
    return node.semantics->make_mut().behaviour_mut();
  };
  behave(group).focus_group = 1;
  for (const auto i : {a, b, card, inner, alone})
    behave(i).focusable = 1;
  const std::vector<std::uint32_t> candidates = {a, b, card, inner, alone};
  // Asks about each candidate separately and joins the keys in candidate order, so an expected
  // line names the full set of stops.
  const auto stops = [&] {
    std::string out;
    for (const auto i : candidates)
      if (is_tab_stop(rt->tree.nodes, rt->focus_state.focus, candidates, i))
        out += (out.empty() ? "" : " ") + *rt->tree.nodes[i].key;
    return out;
  };
  // a, b and card compete for the group's single stop. inner lies below card and alone lies
  // outside the group, so both stay stops in all three checks.
  EXPECT_EQ(stops(), "a inner alone") << "the first item; a focusable card closes the group";
  behave(b).selected = 1;
  EXPECT_EQ(stops(), "b inner alone") << "the selected item";
  // b keeps its selected mark here, so both rules apply at once. The record is given card's path,
  // not its bare key.
  rt->focus_state.focus.focused_key = rt->tree.nodes[card].path;
  EXPECT_EQ(stops(), "card inner alone") << "the focused item wins over the selected one";
}

TEST(FocusQueries, ARingAskedForShowsWithoutIndication) {
  auto rt = make_runtime();
  const auto root = add_node(*rt, std::nullopt, "root");
  const auto button = add_node(*rt, root, "button");
  const auto label = add_node(*rt, button, "label");
  // Taken after the last add_node, since a list that grows may move its elements.
  RetainedNode& node = rt->tree.nodes[button];
  node.semantics = base::Rc<Semantics>::make();
  node.semantics->make_mut().behaviour_mut().focusable = 1;
  FocusRecord& focus = rt->focus_state.focus;
  focus_state_apply(focus, Set{std::string(node.path), false, false});
  // label is not focusable itself; it is asked about as a child of the focused button, whose ring
  // state decides the answer.
  EXPECT_FALSE(shows_focus_ring(rt->tree.nodes, focus, label, false)) << "a pointer focus";
  focus_state_apply(focus, SetRing{true});
  EXPECT_TRUE(shows_focus_ring(rt->tree.nodes, focus, label, false));
  // Setting the path that already has focus leaves the ring on, as in the command table, so the
  // ring shows even though the visible flag is off.
  focus_state_apply(focus, Set{std::string(node.path), false, false});
  EXPECT_TRUE(shows_focus_ring(rt->tree.nodes, focus, button, false)) << "the same focus";
}

}  // namespace
}  // namespace tarn
