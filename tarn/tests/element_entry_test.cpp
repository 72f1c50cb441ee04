/*
 * Checks the snapshot element_entry() builds for one node out of the retained tree, the motion
 * scene, the scroll states, the painted frame and the focus. Each test makes a fresh Tree, changes
 * one of these inputs in the runtime and reads an entry. The records are gathered anew for each
 * call, so an entry shows the state at that moment.
 */
#include <gtest/gtest.h>

#include <string>

#include "tarn/runtime/elements/element_entry.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;
using test::paint;

// A window of 400 by 300 whose root holds a scrolled list with a label;
// every node is known to the motion scene.
struct Tree {
  // Parents are added before their children because each child names its parent's index. The scene
  // is filled only after that, from the nodes that exist by then.
  Tree() {
    root = add_node(*rt, std::nullopt, "root");
    list = add_node(*rt, root, "list");
    label = add_node(*rt, list, "label");
    for (const RetainedNode& n : rt->tree.nodes)
      rt->motion.scene.insert_node(n.node_id, std::nullopt, NodeInit{}, PresenceRecord{}, 0);
    // Given as edges: 10 to 110 and 200 to 220, a box of 100 by 20. The paint call takes origin
    // and size instead and puts the same box at y 80, which is 120 higher, matching the scroll
    // offset used below.
    rt->tree.nodes[label].laid_rect = {10, 200, 110, 220};
    paint(*rt, label, {10, 80, 100, 20});
  }

  void give_text(std::string text, bool secure) {
    TextSpec spec;
    spec.text = std::move(text);
    spec.selectable = 1;
    spec.secure = secure ? 1 : 0;
    rt->tree.nodes[label].text = base::Rc<TextSpec>::make(std::move(spec));
    // The entry reports text only for a node with shaped text, so the record alone would not do.
    rt->tree.nodes[label].measured_text = MeasuredText(TextLayout::make());
  }

  // Initialised before the constructor body runs, which relies on it.
  std::unique_ptr<Runtime> rt = make_runtime(400, 300);
  std::uint32_t root = 0, list = 0, label = 0;
};

TEST(ElementEntry, OnlyNodesTheSceneKnowsHaveAnEntry) {
  Tree t;
  // Added after the Tree constructor has filled the scene, so this node is in the tree but not in
  // the scene.
  const auto unknown = add_node(*t.rt, t.root, "unknown");
  EXPECT_FALSE(element_entry(element_entry_records(*t.rt), {}, unknown).has_value());
  for (std::uint32_t i = 0; i < unknown; ++i)
    EXPECT_TRUE(element_entry(element_entry_records(*t.rt), {}, i).has_value()) << i;
}

TEST(ElementEntry, FrameVisiblePartAndScrollOffsetOfThisFrame) {
  Tree t;
  // Scroll state is looked up by node id, not by the node's index in the tree.
  t.rt->scroll.states.state(t.rt->tree.nodes[t.list].node_id).painted_translation = {0, 120};
  const ElementEntry e = *element_entry(element_entry_records(*t.rt), {}, t.label);
  EXPECT_EQ(e.frame, (Rect{10, 80, 100, 20}));
  EXPECT_EQ(e.layout_origin, (Point{10, 200}));
  EXPECT_EQ(e.layout_size, (Point{100, 20}));
  EXPECT_EQ(e.visible_rect, e.frame);
  EXPECT_EQ(e.scroll_offset, (Point{0, 120}));
  EXPECT_TRUE(e.in_scroller);
  EXPECT_EQ(e.parent, std::optional<std::uint32_t>(t.list));

  // Entirely outside the 400 by 300 window. Plain clipping would give a width of -200 - 0 and a
  // height of 300 - 500, both negative, so the size has to stop at zero.
  paint(*t.rt, t.label, {-300, 500, 100, 20});
  const ElementEntry outside = *element_entry(element_entry_records(*t.rt), {}, t.label);
  EXPECT_EQ(outside.visible_rect.width, 0.0f) << "never a negative size";
  EXPECT_EQ(outside.visible_rect.height, 0.0f);
}

TEST(ElementEntry, TextsAreWithheldFromSecureFields) {
  // Node 2 is the label, added third after root and list. The range 0 to 4 covers "open".
  const std::vector<NodeTextRange> selection = {{2, 0, 4}};
  Tree plain;
  plain.give_text("open sesame", false);
  const ElementEntry shown =
      *element_entry(element_entry_records(*plain.rt), selection, plain.label);
  EXPECT_EQ(shown.text, std::optional<std::string>("open sesame"));
  EXPECT_EQ(shown.selected_text, std::optional<std::string>("open"));

  Tree secret;
  // Text and selection are the same as for `plain`, so the secure flag alone accounts for the
  // missing values.
  secret.give_text("open sesame", true);
  const ElementEntry hidden =
      *element_entry(element_entry_records(*secret.rt), selection, secret.label);
  EXPECT_FALSE(hidden.text);
  EXPECT_FALSE(hidden.selected_text);
}

TEST(ElementEntry, ATextRoleWithoutShapedTextReportsItsLabel) {
  Tree t;
  // No text is given to the node, so its label has to serve as the text and is still reported as
  // the label too.
  t.rt->tree.nodes[t.label].role = "text";
  Semantics semantics;
  semantics.label = "Score";
  t.rt->tree.nodes[t.label].semantics = base::Rc<Semantics>::make(std::move(semantics));
  const ElementEntry e = *element_entry(element_entry_records(*t.rt), {}, t.label);
  EXPECT_EQ(e.text, std::optional<std::string>("Score"));
  EXPECT_EQ(e.label, std::optional<std::string>("Score"));
  EXPECT_EQ(e.role, "text");
}

TEST(ElementEntry, FocusFollowsTheFocusedPath) {
  Tree t;
  // Focus is recorded as a path rather than a node index, so the entry has to match the node's
  // path against it.
  focus_set(focus_move_records(*t.rt), std::string(t.rt->tree.nodes[t.label].path), 1);
  const ElementEntry e = *element_entry(element_entry_records(*t.rt), {}, t.label);
  EXPECT_TRUE(e.focused);
  EXPECT_TRUE(e.focus_visible);
  // The list is the parent of the focused label, and focus must not spread to an ancestor.
  EXPECT_FALSE(element_entry(element_entry_records(*t.rt), {}, t.list)->focused);
}

}  // namespace
}  // namespace tarn
