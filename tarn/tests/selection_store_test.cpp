/*
 * Checks how a stored selection becomes text ranges per node, and which focus moves clear it. Each
 * case builds its own Texts tree, writes a settled selection straight into the runtime, and then
 * reads back either the derived pieces or whether a range is still there. No runtime is shared
 * between cases, so their order does not matter.
 */
#include "tarn/runtime/selection/selection_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;

// Texts "one" (0..5), "two" (0..3) and "three" (0..5) under a root,
// "button" and the text field "field" after them.
struct Texts {
  // The expected ranges below name nodes by number, so the order of the add_node calls counts:
  // with the root first, the three texts come out as 1, 2 and 3.
  Texts() : rt(make_runtime()) {
    const std::uint32_t root = add_node(*rt, std::nullopt, "root");
    for (const auto& [key, text] :
         {std::pair{"one", "alpha"}, {"two", "bet"}, {"three", "gamma"}}) {
      const std::uint32_t i = add_node(*rt, root, key);
      TextSpec spec;
      spec.text = text;
      spec.selectable = 1;
      rt->tree.nodes[i].text = base::Rc<TextSpec>::make(std::move(spec));
    }
    rt->tree.nodes[root].selection_root = 1;
    add_node(*rt, root, "button");
    const std::uint32_t field = add_node(*rt, root, "field");
    rt->tree.nodes[field].semantics = base::Rc<Semantics>::make();
    rt->tree.nodes[field].semantics->make_mut().edit_field.emplace();
  }

  // `from` is an offset in the anchor's text and `to` one in the focus's text. When both keys are
  // equal the focus endpoint stays empty, and the anchor's endpoint serves both offsets.
  void select(std::string anchor, std::uint64_t from, std::string focus, std::uint64_t to) {
    SelectionRange range{{"root/" + anchor, text_of(anchor), {}}, std::nullopt, from, to};
    if (focus != anchor) range.focus = SelectionEndpoint{"root/" + focus, text_of(focus), {}};
    rt->selection = selection_store::Settled{std::move(range)};
  }

  // A key without a text node gives an empty string; the "gone" case relies on this to build an
  // endpoint whose path is not in the tree.
  std::string text_of(const std::string& key) const {
    for (const RetainedNode& n : rt->tree.nodes)
      if (n.path == "root/" + key && n.text) return (*n.text)->text;
    return {};
  }

  std::vector<SelectionPiece> pieces() const {
    const SelectionNodes nodes = selection_nodes(hit_records_of(*rt));
    return selection_pieces(nodes.view, rt->selection);
  }

  std::unique_ptr<Runtime> rt;
};

TEST(SelectionStore, RangesRunInNodeOrderFromTheEarlierEnd) {
  struct Case {
    const char* name;
    const char* anchor;
    std::uint64_t from;
    const char* focus;
    std::uint64_t to;
    std::vector<NodeTextRange> ranges;
  };
  // From offset 3 in "alpha" to offset 2 in "gamma" gives the tail 3..5, all of "bet" as 0..3, and
  // the head 0..2. From 5 in "alpha" to 0 in "bet" both parts would be empty, so no range is
  // listed.
  const Case cases[] = {
      {"within one text", "one", 1, "one", 4, {{1, 1, 4}}},
      {"dragged backwards", "one", 4, "one", 1, {{1, 1, 4}}},
      {"collapsed: nothing", "two", 2, "two", 2, {}},
      {"across texts", "one", 3, "three", 2, {{1, 3, 5}, {2, 0, 3}, {3, 0, 2}}},
      {"across texts, backwards", "three", 2, "one", 3, {{1, 3, 5}, {2, 0, 3}, {3, 0, 2}}},
      {"from a text's end", "one", 5, "two", 0, {}},
      {"an end that left the tree", "one", 1, "gone", 0, {}},
  };
  for (const Case& c : cases) {
    Texts t;
    t.select(c.anchor, c.from, c.focus, c.to);
    EXPECT_EQ(t.pieces(), c.ranges) << c.name;
  }
  Texts none;
  EXPECT_TRUE(none.pieces().empty());
}

// Focus moving elsewhere drops the selection when it shows focus or lands
// in a field; a pointer focus onto a button keeps it.
TEST(SelectionStore, FocusMovingAwayDropsItWhenItShowsOrTypes) {
  struct Case {
    const char* name;
    std::optional<std::string> to;
    bool visible;
    bool kept;
  };
  const Case cases[] = {
      {"a pointer focus on a button keeps it", "root/button", false, true},
      {"a keyboard focus on a button drops it", "root/button", true, false},
      {"a field drops it", "root/field", false, false},
      {"focus onto the selected text keeps it", "root/one", true, true},
      {"a blur keeps it", std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    Texts t;
    // Focus has to sit on a node first, so that the blur case has something to leave. The
    // selection is set after this move, which therefore cannot affect it.
    focus_set(focus_move_records(*t.rt), "root/three", false);
    t.select("one", 1, "two", 2);
    focus_set(focus_move_records(*t.rt), c.to, c.visible);
    EXPECT_EQ(selection_range(t.rt->selection) != nullptr, c.kept) << c.name;
  }
}

}  // namespace
}  // namespace tarn
