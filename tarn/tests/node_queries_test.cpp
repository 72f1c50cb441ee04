/*
 * Checks the read-only queries over the retained tree, the motion state and the edit buffer. Most
 * tests build a small tree through the runtime fixture, write the one piece of state a query
 * reads, and compare the answer for nodes that do and do not meet its conditions. Growth rows get
 * their own fixture, which adds a virtual list and a map of offsets. The last table needs no
 * runtime: it maps a caret in a buffer to a byte offset in the text shown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarn-edit/edit_buffer.h"
#include "tarn/el/virtual_list.h"
#include "tarn/runtime/field/caret_offset.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;

// root
//   a
//     a1
//     a2
//   b
//     b1
struct Tree {
  // Members are initialised in the order they are declared, so the nodes are added depth first,
  // each parent before its children. The subtree test relies on this order: a subtree is then one
  // unbroken run of indexes.
  std::unique_ptr<Runtime> rt = make_runtime();
  std::uint32_t root = add_node(*rt, std::nullopt, "root");
  std::uint32_t a = add_node(*rt, root, "a");
  std::uint32_t a1 = add_node(*rt, a, "a1");
  std::uint32_t a2 = add_node(*rt, a, "a2");
  std::uint32_t b = add_node(*rt, root, "b");
  std::uint32_t b1 = add_node(*rt, b, "b1");
};

TEST(NodeQueries, SubtreeEnd) {
  const Tree t;
  const struct {
    // The end is the last node inside the subtree, not one past it, so a leaf ends at itself and a
    // ends at a2.
    std::uint32_t start;
    std::uint32_t end;
  } cases[] = {{t.a1, t.a1}, {t.a, t.a2}, {t.root, t.b1}, {t.b, t.b1}, {t.b1, t.b1}};
  for (const auto& c : cases)
    EXPECT_EQ(subtree_end(t.rt->tree.nodes, c.start), c.end) << t.rt->tree.nodes[c.start].path;
}

TEST(NodeQueries, RowReorderShift) {
  const Tree t;
  // A row's shift is stored with its parent's growth state, under the row's own node id. Asking
  // for a1 therefore goes through a.
  t.rt->motion.growth_states[t.rt->tree.nodes[t.a].node_id]
      .reorder.shifts[t.rt->tree.nodes[t.a1].node_id] = -12.5;
  // The index operator alone creates an empty growth state for b. This makes the b1 case differ
  // from the a case, where the parent has no state at all; both must answer 0.
  t.rt->motion.growth_states[t.rt->tree.nodes[t.b].node_id];
  EXPECT_EQ(row_reorder_shift(t.rt->motion, t.rt->tree.nodes, t.a1), -12.5);
  EXPECT_EQ(row_reorder_shift(t.rt->motion, t.rt->tree.nodes, t.a2), 0.0) << "no entry for the row";
  EXPECT_EQ(row_reorder_shift(t.rt->motion, t.rt->tree.nodes, t.b1), 0.0) << "an empty reorder map";
  EXPECT_EQ(row_reorder_shift(t.rt->motion, t.rt->tree.nodes, t.a), 0.0)
      << "the parent holds no growth state";
  EXPECT_EQ(row_reorder_shift(t.rt->motion, t.rt->tree.nodes, t.root), 0.0) << "no parent";
}

TEST(NodeQueries, NodeIndexByPathConfirmsThePath) {
  const Tree t;
  Runtime& rt = *t.rt;
  // The path map is filled by hand, since adding a node does not enter its path; the last
  // expectation depends on that. A lookup goes from path to id to node, then compares the node's
  // path with the one asked for.
  rt.tree.path_ids.try_emplace(rt.tree.nodes[t.a2].path, rt.tree.nodes[t.a2].node_id);
  // A stale entry: the id now belongs to a node with another path.
  rt.tree.path_ids.try_emplace("root/gone", rt.tree.nodes[t.b].node_id);
  // No node has the id 9999, so the lookup passes the path map and fails at the id.
  rt.tree.path_ids.try_emplace("root/unknown-id", 9999);
  EXPECT_EQ(node_index_by_path(rt.tree, "root/a/a2"), (FoundIndex{true, t.a2}));
  EXPECT_FALSE(node_index_by_path(rt.tree, "root/gone").found);
  EXPECT_FALSE(node_index_by_path(rt.tree, "root/unknown-id").found);
  EXPECT_FALSE(node_index_by_path(rt.tree, "root/b").found) << "not in the path map";
}

TEST(NodeQueries, IdPairIndices) {
  const Tree t;
  const std::uint64_t a = t.rt->tree.nodes[t.a].node_id;
  const std::uint64_t b1 = t.rt->tree.nodes[t.b1].node_id;
  // Both ids must resolve: one unknown id, on either side, gives no pair rather than half of one.
  EXPECT_EQ(id_pair_indices(t.rt->tree, a, b1), (std::pair{t.a, t.b1}));
  EXPECT_EQ(id_pair_indices(t.rt->tree, a, 9999), std::nullopt);
  EXPECT_EQ(id_pair_indices(t.rt->tree, 9999, a), std::nullopt);
}

TEST(NodeQueries, StringListPosition) {
  const std::vector<std::string> list = {"x", "y", "x", ""};
  // "x" is also at index 2, and the first match wins. An empty text is matched like any other, and
  // case counts.
  EXPECT_EQ(string_list_position(list, "x"), (FoundIndex{true, 0}));
  EXPECT_EQ(string_list_position(list, ""), (FoundIndex{true, 3}));
  EXPECT_FALSE(string_list_position(list, "X").found);
}

TEST(NodeQueries, InSelectionScope) {
  const Tree t;
  // With a scope given, the query climbs from the candidate's parent to the first node with this
  // flag and compares that node with the scope. From a1 it stops at a, which matches; from b1 it
  // passes b and the root without meeting a flag.
  t.rt->tree.nodes[t.a].selection_root = 1;
  // A reference, so it sees the flag set on the root further down. It stays valid because no node
  // is added after this point.
  const std::vector<RetainedNode>& nodes = t.rt->tree.nodes;
  // Without a scope, only the node given as the third argument is in scope; its sibling is not,
  // although they share a parent.
  EXPECT_TRUE(in_selection_scope(std::nullopt, nodes, t.a2, t.a2));
  EXPECT_FALSE(in_selection_scope(std::nullopt, nodes, t.a2, t.a1));
  EXPECT_TRUE(in_selection_scope(t.a, nodes, 0, t.a1));
  EXPECT_FALSE(in_selection_scope(t.a, nodes, 0, t.a)) << "the node itself is not looked at";
  EXPECT_FALSE(in_selection_scope(t.a, nodes, 0, t.b1)) << "no scope root above";
  // Now the root is flagged too, but the climb from a1 still stops at a, so a1 does not belong to
  // the root's scope.
  t.rt->tree.nodes[t.root].selection_root = 1;
  EXPECT_FALSE(in_selection_scope(t.root, nodes, 0, t.a1)) << "the nearer root decides";
}

void make_text(RetainedNode& node, bool selectable, bool secure) {
  TextSpec spec;
  spec.text = "words";
  spec.selectable = selectable ? 1 : 0;
  spec.secure = secure ? 1 : 0;
  node.text = base::Rc<TextSpec>::make(std::move(spec));
  // An empty layout is enough: the query asks whether the node has been laid out, not what the
  // layout holds.
  node.measured_text = MeasuredText(TextLayout::make());
}

TEST(NodeQueries, IsSelectableTextNode) {
  const struct {
    const char* name;
    // Each change breaks or sets one condition on a node that is otherwise selectable, so a
    // failing row points to a single rule. The lambdas capture nothing, which lets them convert to
    // this plain function pointer.
    void (*change)(Runtime&, std::uint32_t parent, std::uint32_t node);
    bool selectable;
  } cases[] = {
      {"selectable text", [](Runtime&, std::uint32_t, std::uint32_t) {}, true},
      {"not selectable",
       [](Runtime& rt, std::uint32_t, std::uint32_t n) {
         make_text(rt.tree.nodes[n], false, false);
       },
       false},
      {"secure",
       [](Runtime& rt, std::uint32_t, std::uint32_t n) { make_text(rt.tree.nodes[n], true, true); },
       false},
      {"not laid out",
       [](Runtime& rt, std::uint32_t, std::uint32_t n) { rt.tree.nodes[n].measured_text.reset(); },
       false},
      {"an edit field",
       [](Runtime& rt, std::uint32_t, std::uint32_t n) {
         rt.tree.nodes[n].semantics = base::Rc<Semantics>::make();
         rt.tree.nodes[n].semantics->make_mut().edit_field.emplace();
       },
       false},
      {"disabled",
       [](Runtime& rt, std::uint32_t, std::uint32_t n) {
         rt.tree.nodes[n].semantics = base::Rc<Semantics>::make();
         rt.tree.nodes[n].semantics->make_mut().disabled = 1;
       },
       false},
      {"inside a leaving parent",
       [](Runtime& rt, std::uint32_t p, std::uint32_t) {
         // The state is set on the parent and the label itself is left alone: leaving is inherited
         // from above.
         rt.motion.presence[rt.tree.nodes[p].node_id] = PresenceState::Exiting;
       },
       false},
      {"reachable",
       [](Runtime& rt, std::uint32_t, std::uint32_t) {
         // The mask holds one byte per node index, the root's first and the label's second. Here
         // the label's byte is 1, so it can be reached although the root's is 0. With no mask, as
         // in the first row, nothing is held back.
         rt.modal.mask = std::vector<std::uint8_t>{0, 1};
       },
       true},
      {"unreachable",
       [](Runtime& rt, std::uint32_t, std::uint32_t) {
         rt.modal.mask = std::vector<std::uint8_t>{1, 0};
       },
       false},
      {"beyond the reachability bytes",
       [](Runtime& rt, std::uint32_t, std::uint32_t) {
         // The label's index 1 lies past the end of a one-byte mask. That counts as unreachable
         // and must not read beyond the bytes.
         rt.modal.mask = std::vector<std::uint8_t>{1};
       },
       false},
  };
  for (const auto& c : cases) {
    auto rt = make_runtime();
    const auto parent = add_node(*rt, std::nullopt, "root");
    const auto node = add_node(*rt, parent, "label");
    // The node starts as selectable, not secure and laid out, before the row's change is applied;
    // rows that call make_text again replace this text.
    make_text(rt->tree.nodes[node], true, false);
    c.change(*rt, parent, node);
    EXPECT_EQ(is_selectable_text_node(rt->tree, rt->motion, rt->paint, rt->modal, node),
              c.selectable)
        << c.name;
  }
}

TEST(NodeQueries, ChildHasSceneOwner) {
  const Tree t;
  Runtime& rt = *t.rt;
  const auto insert = [&](std::uint32_t i, PresenceState state) {
    // The scene is keyed by node id. Only the three leaves are inserted, so a itself has no scene
    // node for the last expectation.
    rt.motion.scene.insert_node(rt.tree.nodes[i].node_id, std::nullopt, NodeInit{},
                                PresenceRecord{state, {}, {}}, 0);
  };
  insert(t.a1, PresenceState::Present);
  insert(t.a2, PresenceState::Exiting);
  insert(t.b1, PresenceState::Entering);
  // Three things must hold: the child's parent is the node given, the scene holds the child, and
  // the child is not leaving. A child still entering counts, as b1 shows.
  EXPECT_TRUE(child_has_scene_owner(rt.tree, rt.motion, t.a, t.a1));
  EXPECT_FALSE(child_has_scene_owner(rt.tree, rt.motion, t.a, t.a2)) << "leaving";
  EXPECT_FALSE(child_has_scene_owner(rt.tree, rt.motion, t.a, t.b1)) << "another parent";
  EXPECT_TRUE(child_has_scene_owner(rt.tree, rt.motion, t.b, t.b1));
  EXPECT_FALSE(child_has_scene_owner(rt.tree, rt.motion, t.root, t.a)) << "no scene node";
}

TEST(NodeQueries, NodeMaskChannel) {
  const Tree t;
  // The channel is named by the node's path, so the id has to be resolved first; an unknown id
  // gives no channel.
  EXPECT_EQ(node_mask_channel(t.rt->tree, t.rt->tree.nodes[t.a1].node_id),
            (NodeChannel{"root/a/a1", "mask", 1}));
  EXPECT_EQ(node_mask_channel(t.rt->tree, 9999), std::nullopt);
}

// A list of rows r0 … r9 under a container; the test rows r2 and r7.
struct GrowthFixture {
  std::unique_ptr<Runtime> rt = make_runtime();
  VirtualList list;
  std::unordered_map<std::uint64_t, float, base::FxIdHash> offsets;
  std::uint32_t container = add_node(*rt, std::nullopt, "list");
  std::uint32_t r2 = add_node(*rt, container, "r2");
  std::uint32_t r7 = add_node(*rt, container, "r7");
  std::uint32_t stray = add_node(*rt, container, "stray");
  // This node has no key, so it cannot be matched to a row of the list whatever offset it is
  // given.
  std::uint32_t unkeyed = add_node(*rt, container, std::nullopt, 3);

  GrowthFixture() {
    for (int i = 0; i < 10; ++i)
      list.row_keys.push_back("r" + std::to_string(i));
    // The index is derived from the row keys, so it is rebuilt once all ten are in. Most rows have
    // a key here but no node, as in a list that builds only the rows near its window.
    list.rebuild_key_index();
  }
  std::uint64_t id(std::uint32_t node) const { return rt->tree.nodes[node].node_id; }
  SpringFollower& follower(std::uint32_t node, float position, float goal, float velocity) {
    // The index operator creates the follower if the row has none, so the same helper serves for a
    // first and a later setting.
    SpringFollower& f = rt->motion.growth_followers[id(node)];
    f.position = position;
    f.goal = goal;
    f.velocity = velocity;
    return f;
  }
  std::optional<GrowthRowEntry> entry(std::uint32_t node, bool check, bool keep) const {
    // The last two arguments are the window of rows, its end excluded: row 2 is inside [0, 5) and
    // row 7 is not.
    return growth_row_entry(rt->tree, rt->motion, node, offsets, check, keep, list, 0, 5);
  }
};

TEST(NodeQueries, GrowthRowEntry) {
  const struct {
    const char* name;
    void (*setup)(GrowthFixture&);
    // check makes the query look at the row's follower, keep asks for an entry even when the row
    // is still. A follower at 10 heading for 30 is moving; one resting at 30 also counts, since it
    // holds the row away from 0. At rest on 0 there is no entry, or with keep an entry that is not
    // moving.
    bool check;
    bool keep;
    std::optional<bool> moving;  // none: no entry
  } cases[] = {
      {"a growth offset moves the row", [](GrowthFixture& f) { f.offsets[f.id(f.r2)] = 4.0f; },
       false, false, true},
      {"no offset and no follower check", [](GrowthFixture&) {}, false, false, std::nullopt},
      {"kept while settled", [](GrowthFixture&) {}, false, true, false},
      {"a running follower", [](GrowthFixture& f) { f.follower(f.r2, 10, 30, 200); }, true, false,
       true},
      {"a settled follower resting above 0.01",
       [](GrowthFixture& f) { f.follower(f.r2, 30, 30, 0); }, true, false, true},
      {"a settled follower at 0", [](GrowthFixture& f) { f.follower(f.r2, 0, 0, 0); }, true, false,
       std::nullopt},
      {"a settled follower at 0, kept", [](GrowthFixture& f) { f.follower(f.r2, 0, 0, 0); }, true,
       true, false},
      {"followers not checked", [](GrowthFixture& f) { f.follower(f.r2, 10, 30, 200); }, false,
       false, std::nullopt},
  };
  for (const auto& c : cases) {
    GrowthFixture f;
    c.setup(f);
    const std::optional<GrowthRowEntry> entry = f.entry(f.r2, c.check, c.keep);
    // Asserted, not just expected, because both optionals are dereferenced below. After the next
    // line's check, each of them holds a value.
    ASSERT_EQ(entry.has_value(), c.moving.has_value()) << c.name;
    if (!entry) continue;
    // Looks before indexing, since the index operator would insert a zero offset for a row that
    // has none.
    const float offset = f.offsets.contains(f.id(f.r2)) ? f.offsets[f.id(f.r2)] : 0.0f;
    EXPECT_EQ(*entry, (GrowthRowEntry{f.id(f.r2), *c.moving, offset, c.check, c.keep})) << c.name;
  }
}

TEST(NodeQueries, GrowthRowEntryOnlyForRowsOfTheWindow) {
  GrowthFixture f;
  // Each node gets an offset that would make a row of the window move, and the calls ask to keep
  // the entry. A refusal can then come only from the window or the key.
  for (const std::uint32_t node : {f.r7, f.stray, f.unkeyed})
    f.offsets[f.id(node)] = 4.0f;
  EXPECT_EQ(f.entry(f.r7, false, true), std::nullopt) << "row 7 lies outside [0, 5)";
  EXPECT_EQ(f.entry(f.stray, false, true), std::nullopt) << "not a row of the list";
  EXPECT_EQ(f.entry(f.unkeyed, false, true), std::nullopt) << "no key";
}

EditBuffer buffer(std::string text, std::uint32_t anchor, std::uint32_t caret) {
  EditBuffer b(std::move(text));
  // Anchor and head are byte offsets, written directly and not clamped here, so a case can place
  // the head at 9 in a text of three bytes.
  b.anchor = anchor;
  b.head = caret;
  return b;
}

EditBuffer secure(std::string text, std::uint32_t caret, LineMode mode = LineMode::Auto) {
  // Anchor and head are equal: the selection is empty and only the caret matters.
  EditBuffer b = buffer(std::move(text), caret, caret);
  b.set_secure(true);
  b.line_mode = mode;
  return b;
}

EditBuffer composing(std::string text, std::uint32_t anchor, std::uint32_t caret,
                     std::string composition, std::optional<std::uint32_t> cursor) {
  EditBuffer b = buffer(std::move(text), anchor, caret);
  std::optional<std::pair<std::uint64_t, std::uint64_t>> at;
  // The cursor is an empty range, counted in bytes from the start of the composition, not of the
  // buffer. None at all is a case of its own: the caret then goes after the composed text.
  if (cursor) at = std::pair<std::uint64_t, std::uint64_t>{*cursor, *cursor};
  b.composition = Composition{base::SecretText(std::move(composition)), at, {}};
  return b;
}

TEST(CaretDisplayOffset, Table) {
  // "👨‍👩‍👧": one grapheme of five characters (three emoji joined by two ZWJ), 18
  // bytes.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  // Built ahead of the table because the helper has no argument for revealing. Once revealed, the
  // text is shown as it is, so the caret stays at 2 instead of becoming 6.
  EditBuffer revealed = secure("abc", 2);
  revealed.revealed = true;
  const struct {
    const char* name;
    EditBuffer buffer;
    // Given only where the text displayed must differ from what the buffer would produce, to test
    // a start that falls inside a character or past the end of that text.
    std::optional<std::string> displayed;  // none: what the buffer displays
    // Counted in bytes of the displayed text. A bullet takes three in UTF-8, so a caret after two
    // characters of a masked text is at 6. In the masked a, emoji, b, caret 5 is 1 + 4 bytes,
    // again two characters and 6. The fixed mask gives 36 whatever the text, but 0 for an empty
    // one.
    std::uint64_t offset;
  } cases[] = {
      {"plain text", buffer("h\u00e9llo", 3, 3), std::nullopt, 3},
      {"mixed scripts", buffer("a\u0628\U0001F600z", 7, 7), std::nullopt, 7},
      {"a head past the text", buffer("abc", 9, 9), std::nullopt, 3},
      {"secure, three characters, after the second", secure("abc", 2), std::nullopt, 6},
      {"secure emoji: one bullet per character", secure("a\U0001F600b", 5), std::nullopt, 6},
      {"secure: a grapheme of five characters is five bullets", secure(family, 18), std::nullopt,
       15},
      {"secure revealed", std::move(revealed), std::nullopt, 2},
      {"fixed mask, any text", secure("x", 1, LineMode::MultiLine), std::nullopt, 36},
      {"fixed mask, empty", secure("", 0, LineMode::MultiLine), std::nullopt, 0},
      {"composition cursor from the selection start", composing("abcd", 3, 1, "XYZ", 2),
       std::nullopt, 3},
      {"composition cursor past its text", composing("abcd", 1, 1, "XY", 9), std::nullopt, 3},
      {"composition without a cursor ends after it",
       composing("ab", 2, 2, "\u65e5\u672c", std::nullopt), std::nullopt, 8},
      {"a start inside a character moves back", composing("\u00e9a", 1, 1, "X", std::nullopt),
       "\u00e9Xa", 1},
      {"a start past the displayed text", composing("abcdef", 6, 6, "X", 0), "ab", 2},
  };
  // A composition starts at the smaller end of the selection: anchor 3 and head 1 start at 1, and
  // cursor 2 gives 3. Cursor 9 in "XY" is held to 2, again giving 3. Without a cursor, two
  // characters of three bytes after start 2 give 8. A start of 1 inside the two-byte é moves back
  // to 0, so the caret follows the X at 1.
  for (const auto& c : cases) {
    const std::string displayed = c.displayed ? *c.displayed : c.buffer.display_text().text;
    EXPECT_EQ(caret_display_offset(c.buffer, displayed), c.offset) << c.name;
  }
}

}  // namespace
}  // namespace tarn
