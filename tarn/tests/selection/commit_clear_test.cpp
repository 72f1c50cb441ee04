// A commit that lets go of a selected text ends the selection: the text
// shown again under the same path is not selected, while an end whose
// text is still there keeps it.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/selection/selection_command.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/selection/selection_store.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/tests/clocked_window.h"

namespace tarn {
namespace {

struct Shown {
  bool first = true;
  bool second = true;
};

El two_texts(const Shown& shown) {
  El root = El{}.key("root").column();
  if (shown.first) root = std::move(root).child(el::text("first text").key("first").selectable());
  if (shown.second)
    root = std::move(root).child(el::text("second text").key("second").selectable());
  return root;
}

struct TwoTexts : test::ViewWindow {
  TwoTexts() {
    view = [this] { return two_texts(shown); };
    show();
  }
  void select(SelectionRequest request) {
    rt->pending.request_selection(std::move(request));
    frame();
  }
  void rebuild() {
    rt->commit.dirty = 1;
    frame();
  }
  [[nodiscard]] bool selected() const { return selection_range(rt->selection) != nullptr; }
  Shown shown;
};

TEST(SelectionCommit, ATextTheCommitLetsGoEndsTheSelection) {
  TwoTexts w;
  w.select(selection_request::All{"first"});
  ASSERT_TRUE(w.selected());
  w.rebuild();
  EXPECT_TRUE(w.selected()) << "a rebuild that keeps the text keeps the selection";
  w.shown.second = false;
  w.rebuild();
  EXPECT_TRUE(w.selected()) << "another text leaving changes nothing";
  w.shown.first = false;
  w.rebuild();
  EXPECT_FALSE(w.selected()) << "the selected text left";
  w.shown.first = true;
  w.rebuild();
  EXPECT_FALSE(w.selected()) << "the text shown again is not selected";
}

TEST(SelectionCommit, AFocusEndThatLeavesEndsTheSelectionToo) {
  TwoTexts w;
  w.select(selection_request::Range{"first", 2, 4});
  ASSERT_TRUE(w.selected());
  // A range from "first" into "second", as a Shift+click makes it.
  SelectionRange* range = selection_range(w.rt->selection);
  ASSERT_NE(range, nullptr);
  range->focus =
      SelectionEndpoint{std::string(w.node("second")->path.view()), "second text", std::nullopt};
  range->focus_offset = 3;
  w.rebuild();
  ASSERT_TRUE(w.selected()) << "both ends resolve";
  w.shown.second = false;
  w.rebuild();
  EXPECT_FALSE(w.selected());
}

// A selection a press is still making stays active over commits; once no
// press holds it, as when the window never reported the release, the
// next commit settles it, keeping its range.
TEST(SelectionCommit, TheCommitSettlesASelectionNoPressHolds) {
  TwoTexts w;
  const RetainedNode* first = w.node("first");
  ASSERT_NE(first, nullptr);
  const Point at{first->laid_rect[0] + 2, (first->laid_rect[1] + first->laid_rect[3]) / 2};
  host_pointer_press(*w.rt, at, 0.0);
  ASSERT_TRUE(std::holds_alternative<selection_store::Active>(w.rt->selection))
      << "the press starts a selection";
  w.rebuild();
  EXPECT_TRUE(std::holds_alternative<selection_store::Active>(w.rt->selection))
      << "the press still holds it";
  const SelectionRange made = *selection_range(w.rt->selection);
  w.rt->pointer.state.press = std::monostate{};
  w.rebuild();
  ASSERT_TRUE(std::holds_alternative<selection_store::Settled>(w.rt->selection));
  EXPECT_EQ(*selection_range(w.rt->selection), made);
}

// A scope of texts "first" to "last", with what lies between and after
// them as the case sets it.
struct ScopeTexts {
  std::string first = "first text";
  std::string middle = "middle text";
  bool inserted = false;
  std::string after = "after text";
};

El scope_texts(const ScopeTexts& t) {
  El scope = El{}.key("s").selection_scope().column();
  scope = std::move(scope).child(el::text(t.first).key("first").selectable());
  scope = std::move(scope).child(el::text(t.middle).key("middle").selectable());
  if (t.inserted) scope = std::move(scope).child(el::text("new text").key("new").selectable());
  scope = std::move(scope).child(el::text("last text").key("last").selectable());
  scope = std::move(scope).child(el::text(t.after).key("after").selectable());
  return El{}.key("root").column().child(std::move(scope));
}

// A selection from "first" to "last" lasts over commits while what it
// covers stays as it was; a text between that changes, comes or goes, or
// a change of the text an end relies on, ends it.
TEST(SelectionCommit, AChangeOfWhatLiesBetweenTheEndsEndsTheSelection) {
  struct Case {
    const char* name;
    void (*change)(ScopeTexts&);
    bool kept;
  };
  const Case cases[] = {
      {"nothing changes", [](ScopeTexts&) {}, true},
      {"a text after the last end changes", [](ScopeTexts& t) { t.after = "later text"; }, true},
      {"the text between changes", [](ScopeTexts& t) { t.middle = "muddle text"; }, false},
      {"a text comes between", [](ScopeTexts& t) { t.inserted = true; }, false},
      {"the anchor's text changes", [](ScopeTexts& t) { t.first = "fresh text"; }, false},
  };
  for (const Case& c : cases) {
    test::ViewWindow w;
    ScopeTexts texts;
    w.view = [&texts] { return scope_texts(texts); };
    w.show();
    w.rt->pending.request_selection(selection_request::Range{"first", 2, 4});
    w.frame();
    const SelectionNodes nodes = selection_nodes(hit_records_of(*w.rt));
    selection_command(
        nodes.view, w.rt->selection, w.rt->selection_tracking,
        selection_command_kind::Extend{
            SelectionEndpoint{std::string(w.node("last")->path.view()), "last text", std::nullopt},
            4});
    ASSERT_NE(selection_range(w.rt->selection), nullptr) << c.name;
    c.change(texts);
    w.rt->commit.dirty = 1;
    w.frame();
    EXPECT_EQ(selection_range(w.rt->selection) != nullptr, c.kept) << c.name;
  }
}

// Unkeyed texts of a scope, named by their places: a banner above them, or
// another text like the first below, moves or doubles them.
struct UnkeyedTexts {
  bool banner = false;
  bool alpha_again = false;
};

El unkeyed_texts(const UnkeyedTexts& t) {
  El scope = El{}.key("s").selection_scope().column();
  if (t.banner) scope = std::move(scope).child(el::text("news").selectable());
  scope = std::move(scope).child(el::text("alpha text").selectable());
  scope = std::move(scope).child(el::text("beta text").selectable());
  scope = std::move(scope).child(el::text("gamma text").selectable());
  if (t.alpha_again) scope = std::move(scope).child(el::text("alpha text").selectable());
  return El{}.key("root").column().child(std::move(scope));
}

std::string path_of_text(const Runtime& rt, std::string_view text) {
  for (const RetainedNode& n : rt.tree.nodes)
    if (n.text && (*n.text)->text == text) return std::string(n.path.view());
  return {};
}

// A selection from "alpha" into "beta", texts without keys: a text coming
// above them moves their places, and the ends follow them there; when two
// texts could take an end over, the selection ends.
TEST(SelectionCommit, EndsFollowTheirTextsToNewPlacesAmongUnkeyedSiblings) {
  struct Case {
    const char* name;
    UnkeyedTexts change;
    bool kept;
  };
  const Case cases[] = {
      {"nothing changes", {}, true},
      {"a banner above", {.banner = true}, true},
      {"a banner above and a second alpha below", {.banner = true, .alpha_again = true}, false},
  };
  for (const Case& c : cases) {
    test::ViewWindow w;
    UnkeyedTexts texts;
    w.view = [&texts] { return unkeyed_texts(texts); };
    w.show();
    const std::string alpha = path_of_text(*w.rt, "alpha text");
    const std::string beta = path_of_text(*w.rt, "beta text");
    ASSERT_NE(alpha, beta);
    SelectionRange range;
    range.anchor = SelectionEndpoint{alpha, "alpha text", std::nullopt};
    range.focus = SelectionEndpoint{beta, "beta text", std::nullopt};
    range.anchor_offset = 2;
    range.focus_offset = 4;
    const SelectionNodes nodes = selection_nodes(hit_records_of(*w.rt));
    selection_command(nodes.view, w.rt->selection, w.rt->selection_tracking,
                      selection_command_kind::Replace{range});
    texts = c.change;
    w.rt->commit.dirty = 1;
    w.frame();
    const SelectionRange* after = selection_range(w.rt->selection);
    ASSERT_EQ(after != nullptr, c.kept) << c.name;
    if (after == nullptr) continue;
    EXPECT_EQ(after->anchor.path, path_of_text(*w.rt, "alpha text")) << c.name;
    ASSERT_TRUE(after->focus) << c.name;
    EXPECT_EQ(after->focus->path, path_of_text(*w.rt, "beta text")) << c.name;
    const SelectionNodes now = selection_nodes(hit_records_of(*w.rt));
    EXPECT_EQ(copy_text(now.view, w.rt->selection, w.hooks.state_handle()), "pha text\nbeta")
        << c.name;
  }
}

}  // namespace
}  // namespace tarn
