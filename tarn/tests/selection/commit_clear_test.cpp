// A commit that lets go of a selected text ends the selection: the text
// shown again under the same path is not selected, while an end whose
// text is still there keeps it.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/pointer_entries.h"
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

}  // namespace
}  // namespace tarn
