/*
 * Tests the selection's state changes without a window, a layout or pointer input. Small
 * hand-built trees stand in for the retained tree, and ranges name their ends by path and by a
 * snapshot of the text. The tests go from the bare transition, which changes a store and returns
 * effects, to the full command, which also keeps the fingerprint, owner and edge scroll current.
 * The last ones check how endpoints resolve against the tree as texts change or nodes leave.
 */
#include "tarn/runtime/selection/selection_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tarn/runtime/selection/selectable.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

namespace cmd = selection_command_kind;

// The nodes "scope" (a selection scope), "a" = "alpha beta", "b" = "gamma"
// under it, and "c" = "other" under the root, outside the scope.
struct CommandTree {
  CommandTree() {
    // The order of the adds fixes the indices that tests use directly: root 0, scope 1, a 2, b 3,
    // c 4. Parents are given by index as well, so a new node goes at the end.
    add(std::nullopt, "root", "");
    add(0, "root/scope", "").selection_root = 1;
    add(1, "root/scope/a", "alpha beta");
    add(1, "root/scope/b", "gamma");
    add(0, "root/c", "other");
    // One flag per node, so this has to follow the last add.
    live.assign(nodes.size(), 1);
  }

  // The returned reference points into the vector and may dangle after the next add, so use it at
  // once. A node with empty text gets no TextSpec and so is not selectable.
  RetainedNode& add(std::optional<std::uint32_t> parent, std::string path, std::string text) {
    RetainedNode& n = nodes.emplace_back();
    n.parent = parent;
    n.path = NodePath(path);
    if (!text.empty()) {
      TextSpec spec;
      spec.text = std::move(text);
      spec.selectable = 1;
      n.text = base::Rc<TextSpec>::make(std::move(spec));
    }
    return n;
  }

  // Puts a changed copy of the spec in place, so other holders of the old one still see the old
  // text. The node must already have a text.
  void set_text(std::uint32_t i, std::string text) {
    TextSpec spec = **nodes[i].text;
    spec.text = std::move(text);
    nodes[i].text = base::Rc<TextSpec>::make(std::move(spec));
  }

  // Made on each call, so a command run after set_text or a change to live sees the new state.
  [[nodiscard]] SelectableView view() const { return {nodes, live, {}}; }

  std::vector<RetainedNode> nodes;
  std::vector<std::uint8_t> live;
};

// The text is the snapshot that the endpoint expects at its path. If the node's text has changed
// in the part that counts, the endpoint no longer resolves.
SelectionEndpoint end_at(std::string path, std::string text) {
  return SelectionEndpoint{std::move(path), std::move(text), {}};
}

// Leaves focus unset, which means that the range ends in the anchor's own text. The unit is empty
// and sits at the anchor: range_in_a(6, 10) has the unit 6 to 6.
SelectionRange range_in_a(std::uint64_t from, std::uint64_t to) {
  SelectionRange r;
  r.anchor = end_at("root/scope/a", "alpha beta");
  r.anchor_offset = from;
  r.focus_offset = to;
  r.unit_start = from;
  r.unit_end = from;
  return r;
}

TEST(SelectionCommands, TransitionsAndTheirEffects) {
  using Effects = std::vector<SelectionEffect>;
  const auto active = [](SelectionRange r) -> SelectionStore {
    return selection_store::Active{std::move(r), SelectionUnit::Word};
  };
  const auto settled = [](SelectionRange r) -> SelectionStore {
    return selection_store::Settled{std::move(r)};
  };
  SelectionRange with_focus = range_in_a(2, 3);
  with_focus.focus = end_at("root/scope/b", "gamma");
  struct Case {
    const char* name;
    SelectionStore before;
    SelectionCommand command;
    Effects effects;
    // Index 0 is None, 1 is Settled and 2 is Active.
    std::size_t state;  // the store's alternative after
  };
  // For a track, what moved decides the effect. From offsets 2 and 4, going to 2 and 6 gives
  // OffsetsMoved, and the same pair again gives nothing. Entering or leaving another selectable
  // gives EndsMoved, even if the offsets stay as they were. A nullopt path puts the focus back
  // into the anchor's text.
  const Case cases[] = {
      {"start on nothing",
       selection_store::None{},
       cmd::Start{"root/scope/a", "alpha beta", 0, 5, SelectionUnit::Word},
       {SelectionEffect::EndsMoved},
       2},
      {"extend on nothing does nothing",
       selection_store::None{},
       cmd::Extend{end_at("root/scope/b", "gamma"), 2},
       {},
       0},
      {"extend a settled range",
       settled(range_in_a(2, 4)),
       cmd::Extend{end_at("root/scope/b", "gamma"), 2},
       {SelectionEffect::EndsMoved},
       2},
      {"track a settled range does nothing",
       settled(range_in_a(2, 4)),
       cmd::Track{std::nullopt, "", 2, 5},
       {},
       1},
      {"track with unchanged offsets",
       active(range_in_a(2, 4)),
       cmd::Track{std::nullopt, "", 2, 4},
       {},
       2},
      {"track moves offsets",
       active(range_in_a(2, 4)),
       cmd::Track{std::nullopt, "", 2, 6},
       {SelectionEffect::OffsetsMoved},
       2},
      {"track back into the anchor drops the focus",
       active(with_focus),
       cmd::Track{std::nullopt, "", 2, 1},
       {SelectionEffect::EndsMoved},
       2},
      {"track within the same focus",
       active(with_focus),
       cmd::Track{"root/scope/b", "gamma", 2, 4},
       {SelectionEffect::OffsetsMoved},
       2},
      {"track into another focus",
       active(range_in_a(2, 4)),
       cmd::Track{"root/scope/b", "gamma", 2, 4},
       {SelectionEffect::EndsMoved},
       2},
      {"settle an active range", active(range_in_a(2, 4)), cmd::Settle{}, {}, 1},
      {"settle nothing", selection_store::None{}, cmd::Settle{}, {}, 0},
      {"replace",
       selection_store::None{},
       cmd::Replace{range_in_a(1, 3)},
       {SelectionEffect::EndsMoved},
       1},
      {"clear reports even on nothing",
       selection_store::None{},
       cmd::Clear{},
       {SelectionEffect::OffsetsMoved},
       0},
  };
  for (const Case& c : cases) {
    // The transition changes the store in place, so it works on a copy of the constant case.
    SelectionStore store = c.before;
    EXPECT_EQ(selection_transition(store, c.command), c.effects) << c.name;
    EXPECT_EQ(store.index(), c.state) << c.name;
  }
}

TEST(SelectionCommands, ExtendKeepsTheAnchorAndCollapsesTheUnit) {
  SelectionStore store = selection_store::Settled{range_in_a(6, 10)};
  // An arbitrary mark: the transition alone must carry it over unchanged, since recomputing the
  // fingerprint belongs to selection_command.
  selection_range(store)->fingerprint = 77;
  (void)selection_transition(store, cmd::Extend{end_at("root/scope/b", "gamma"), 3});
  const auto& active = std::get<selection_store::Active>(store);
  EXPECT_EQ(active.unit, SelectionUnit::Character);
  EXPECT_EQ(active.range.anchor.path, "root/scope/a");
  EXPECT_EQ(active.range.unit_start, 6u);
  EXPECT_EQ(active.range.unit_end, 6u);
  EXPECT_EQ(active.range.focus_offset, 3u);
  EXPECT_EQ(active.range.fingerprint, 77u);
  EXPECT_TRUE(active.range.focus) << "an end in another selectable";

  // An end in the anchor's own text is the anchor's: a lone text with no
  // scope could not resolve a second end there.
  (void)selection_transition(store, cmd::Extend{end_at("root/scope/a", "alpha beta"), 9});
  // Fetched again, because the transition has written to the store that the earlier reference
  // points into.
  const auto& same = std::get<selection_store::Active>(store);
  EXPECT_FALSE(same.range.focus);
  EXPECT_EQ(same.range.focus_offset, 9u);
}

TEST(SelectionCommands, ACommandKeepsTheFingerprintAndOwnerCurrent) {
  CommandTree t;
  SelectionStore store;
  SelectionTracking tracking;
  // Starts from a phase other than Idle, so that the reset made by the start can be seen.
  tracking.edge_scroll.phase = edge_scroll::Blocked{4, 10.0};
  selection_command(t.view(), store, tracking,
                    cmd::Start{"root/scope/a", "alpha beta", 0, 5, SelectionUnit::Word});
  EXPECT_TRUE(std::holds_alternative<edge_scroll::Idle>(tracking.edge_scroll.phase))
      << "a start resets the edge scroll";
  EXPECT_EQ(tracking.owner_key, "root/scope");
  const std::uint64_t first = selection_range(store)->fingerprint;
  EXPECT_EQ(first, 0u) << "nothing lies between the ends of one selectable";
  // The range now runs over two selectables, which gives a fingerprint other than 0.
  selection_command(t.view(), store, tracking, cmd::Track{"root/scope/b", "gamma", 0, 3});
  EXPECT_NE(selection_range(store)->fingerprint, first) << "the focus moved into b";
  // Node 2 is a. Its text no longer matches the snapshot "alpha beta", so the anchor stops
  // resolving: the fingerprint falls to 0, while the owner key stays.
  t.set_text(2, "changed");
  selection_command(t.view(), store, tracking, cmd::Track{std::nullopt, "", 0, 2});
  EXPECT_EQ(selection_range(store)->fingerprint, 0u) << "the anchor's text changed under it";
  EXPECT_EQ(tracking.owner_key, "root/scope") << "kept while the anchor does not resolve";
}

TEST(SelectionEndpoints, TheSnapshotCheck) {
  struct Case {
    const char* name;
    const char* snapshot;
    const char* current;
    std::uint64_t needed;
    bool passes;
  };
  // With a needed count above 0, that many leading bytes must exist in the current text, match the
  // snapshot and end between characters. "hello" and "help me" differ within 4 bytes, and byte 2
  // of the accented word falls inside its two-byte letter. With 0, the whole snapshot must be a
  // prefix of the current text.
  const Case cases[] = {
      {"text appended after the selected part", "hello", "hello world", 5, true},
      {"the selected part changed", "hello", "help me", 4, false},
      {"nothing needed, the old text kept as a prefix", "hello", "hello!", 0, true},
      {"nothing needed, the old text changed", "hello", "jello", 0, false},
      {"needed beyond the current text", "hello", "he", 4, false},
      {"needed inside a multi-byte character", "h\xc3\xa9llo", "h\xc3\xa9llo", 2, false},
      {"needed at the text's end", "abc", "abc", 3, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(snapshot_check(c.snapshot, c.current, c.needed), c.passes) << c.name;
}

TEST(SelectionEndpoints, FocusScopeBackwardAndText) {
  CommandTree t;
  SelectionRange caret = range_in_a(3, 3);
  SelectionStore store = selection_store::Settled{caret};
  EXPECT_FALSE(selection_is_backward(t.view(), store)) << "a caret";
  EXPECT_FALSE(selection_has_text(t.view(), store)) << "a caret";

  SelectionRange back = range_in_a(5, 1);
  store = selection_store::Settled{back};
  EXPECT_TRUE(selection_is_backward(t.view(), store));
  EXPECT_TRUE(selection_has_text(t.view(), store));

  // The focus offset 2 is less than the anchor's 5, yet the range is forward: b comes after a in
  // the tree, and offsets in different texts are not compared.
  SelectionRange into_b = range_in_a(5, 2);
  into_b.focus = end_at("root/scope/b", "gamma");
  store = selection_store::Settled{into_b};
  const SelectableRef anchor = selection_anchor_ref(t.view(), store);
  ASSERT_EQ(anchor.kind, SelectableRef::Kind::Element);
  EXPECT_EQ(anchor.index, 2u);
  EXPECT_EQ(selection_focus_ref(t.view(), store, anchor).index, 3u);
  EXPECT_FALSE(selection_is_backward(t.view(), store));

  SelectionRange elsewhere = range_in_a(5, 2);
  elsewhere.focus = end_at("root/c", "other");
  store = selection_store::Settled{elsewhere};
  EXPECT_TRUE(selection_focus_ref(t.view(), store, selection_anchor_ref(t.view(), store)).none())
      << "a focus outside the anchor's scope";

  // Path and text still match here; the cleared live flag alone keeps the anchor from resolving.
  t.live[2] = 0;
  EXPECT_TRUE(selection_anchor_ref(t.view(), store).none()) << "an anchor that is leaving";
}

}  // namespace
}  // namespace tarn
