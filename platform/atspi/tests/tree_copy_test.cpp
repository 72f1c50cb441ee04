/*
 * Applies hand-built updates to a TreeCopy and checks both the events that come back and the state
 * it then holds: parents, bounds, focus and state bits. A first update fills the copy silently;
 * later ones are compared with it and raise events. Nodes belong to the tree only while a parent
 * lists them, so each test keeps its child lists and its nodes in step.
 */
#include "platform/atspi/tree_copy.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace atspi {
namespace {

Node node(Role role, std::vector<std::uint64_t> children = {}, std::string label = "") {
  Node n;
  n.role = role;
  n.children = std::move(children);
  // An empty label leaves the field unset instead of storing an empty name.
  if (!label.empty()) n.label = label;
  return n;
}

// A window (scale 2) with a list scrolled by 120 holding two buttons.
TreeUpdate first_tree() {
  TreeUpdate u;
  Node window = node(Role::Window, {65536});
  window.transform = Affine::scale(2);
  window.bounds = Rect{0, 0, 400, 300};
  Node list = node(Role::List, {131072, 196608});
  list.transform = Affine::translate(0, -120);
  list.bounds = Rect{10, 130, 110, 330};
  Node ok = node(Role::Button, {}, "OK");
  ok.bounds = Rect{10, 140, 60, 160};
  ok.actions.add(Action::Focus);
  // Has no bounds, so the copy has no window rectangle to give for it.
  Node cancel = node(Role::Button, {}, "Cancel");
  u.nodes = {{1, window}, {65536, list}, {131072, ok}, {196608, cancel}};
  u.tree = TreeInfo{.root = 1, .toolkit_name = "Tarn", .toolkit_version = "0.0.1"};
  return u;
}

// Compares kind and node only; an event's other fields go unchecked.
bool has(const std::vector<TreeEvent>& events, EventKind kind, std::uint64_t node) {
  return std::any_of(events.begin(), events.end(),
                     [&](const TreeEvent& e) { return e.kind == kind && e.node == node; });
}

TEST(TreeCopy, TheFirstTreeRaisesNothingAndMapsBoundsToWindowPixels) {
  TreeCopy copy;
  EXPECT_TRUE(copy.apply(first_tree()).empty());
  EXPECT_EQ(copy.parent_of(131072), 65536u);
  EXPECT_EQ(copy.index_in_parent(196608), 1);
  // (10, 140) scrolled up by 120, then scaled by 2.
  EXPECT_EQ(copy.window_bounds(131072), (Rect{20, 40, 120, 80}));
  EXPECT_FALSE(copy.window_bounds(196608));
}

TEST(TreeCopy, ADroppedChildLeavesWithItsSubtreeAndChangesAreEvents) {
  TreeCopy copy;
  (void)copy.apply(first_tree());
  TreeUpdate u;
  // Resent nodes replace the old ones whole. The list no longer names 196608, which drops it, and
  // the button comes without its bounds, which raises BoundsChanged beside the new name.
  u.nodes = {{65536, node(Role::List, {131072})}, {131072, node(Role::Button, {}, "Fine")}};
  u.focus = 131072;
  const auto events = copy.apply(u);
  EXPECT_FALSE(copy.find(196608));
  EXPECT_TRUE(has(events, EventKind::Removed, 196608));
  EXPECT_TRUE(has(events, EventKind::ChildRemoved, 65536));
  EXPECT_TRUE(has(events, EventKind::NameChanged, 131072));
  EXPECT_TRUE(has(events, EventKind::BoundsChanged, 131072));
  EXPECT_TRUE(has(events, EventKind::Focused, 131072));
  EXPECT_EQ(copy.focus(), 131072u);

  // A focus on a node the copy lacks stays on the window.
  TreeUpdate lost;
  lost.focus = 999;
  (void)copy.apply(lost);
  // Node 1 is the root, where focus falls back to.
  EXPECT_EQ(copy.focus(), 1u);
}

TEST(TreeCopy, ANodeNothingListsNeverJoins) {
  TreeCopy copy;
  (void)copy.apply(first_tree());
  TreeUpdate u;
  // No child list names 777, so it is ignored rather than kept as a loose node.
  u.nodes = {{777, node(Role::Button)}};
  (void)copy.apply(u);
  EXPECT_FALSE(copy.find(777));
}

// The states are bits spread over two 32-bit words, so s must be below 64: state 35 would be bit 3
// of word 1.
bool state_set(const std::array<std::uint32_t, 2>& words, std::uint32_t s) {
  return (words[s / 32] >> (s % 32)) & 1u;
}

TEST(TreeCopy, StatesFollowTheNode) {
  struct Case {
    const char* what;
    Node node;
    std::vector<std::uint32_t> set;
    std::vector<std::uint32_t> unset;
  };
  Node on_switch = node(Role::Switch);
  on_switch.toggled = Toggled::True;
  Node disabled = node(Role::Button);
  disabled.flags.add(Flag::Disabled);
  Node tab = node(Role::Tab);
  tab.selected = true;
  Node field = node(Role::TextInput);
  field.invalid = true;
  Node expander = node(Role::Button);
  // Set to false, not left unset: the node can still be expanded, so it counts as expandable and
  // collapsed at once.
  expander.expanded = false;
  const Case cases[] = {
      {"a switch is a checkable, checked toggle",
       on_switch,
       {state::kCheckable, state::kChecked, state::kEnabled},
       {state::kIndeterminate}},
      {"disabled", disabled, {state::kShowing}, {state::kEnabled, state::kSensitive}},
      {"a selected tab", tab, {state::kSelectable, state::kSelected}, {state::kCheckable}},
      {"an invalid field", field, {state::kEditable, state::kSingleLine, state::kInvalidEntry}, {}},
      {"collapsed", expander, {state::kExpandable, state::kCollapsed}, {state::kExpanded}},
      {"a default button", node(Role::DefaultButton), {state::kIsDefault}, {}},
  };
  for (const Case& c : cases) {
    TreeCopy copy;
    TreeUpdate u;
    // The node under test hangs below a window because an unlisted one would never join the copy.
    u.nodes = {{1, node(Role::Window, {65536})}, {65536, c.node}};
    (void)copy.apply(u);
    const auto words = copy.states(65536, true);
    for (auto s : c.set)
      EXPECT_TRUE(state_set(words, s)) << c.what << " " << state_name(s);
    for (auto s : c.unset)
      EXPECT_FALSE(state_set(words, s)) << c.what << " " << state_name(s);
  }
}

}  // namespace
}  // namespace atspi
