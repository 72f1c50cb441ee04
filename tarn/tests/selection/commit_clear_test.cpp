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
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/selection/selection_store.h"
#include "tarn/tests/clocked_window.h"

namespace tarn {
namespace {

struct Shown {
  bool first = true;
  bool second = true;
};

El two_texts(const Shown& shown) {
  El root = El{}.key("root").column();
  if (shown.first)
    root = std::move(root).child(el::text("first text").key("first").selectable());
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
    selection_command(nodes.view, w.rt->selection, w.rt->selection_tracking,
                      selection_command_kind::Extend{
                          SelectionEndpoint{std::string(w.node("last")->path.view()), "last text",
                                            std::nullopt},
                          4});
    ASSERT_NE(selection_range(w.rt->selection), nullptr) << c.name;
    c.change(texts);
    w.rt->commit.dirty = 1;
    w.frame();
    EXPECT_EQ(selection_range(w.rt->selection) != nullptr, c.kept) << c.name;
  }
}

}  // namespace
}  // namespace tarn
