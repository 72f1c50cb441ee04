// What the tree holds is gathered again whenever its node list changes:
// after each commit, and after the frame removed elements whose exit
// ended. Seen through whole frames of a window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/commit/tree_summary.h"
#include "tarn/tests/clocked_window.h"

namespace tarn {
namespace {

using test::NoState;

El box(std::string key, float w, float h) {
  return El{}.key(std::move(key)).width(Dimension::points(w)).height(Dimension::points(h));
}

El column(std::string key) {
  El e = box(std::move(key), 400, 600);
  e.style.flex_bits = 1;
  return e;
}

El observed(El e) {
  e.handlers_mut().on_visible =
      shared_typed_handler<void(bool, HandlerCx&)>([](NoState&, bool, HandlerCx&) {});
  return e;
}

// Each feature, once an element that has it comes into the tree and again
// once it left.
TEST(TreeSummary, FollowsTheElementsThatHaveEachFeature) {
  struct Case {
    const char* name;
    std::function<El(El)> feature;
    std::function<bool(const TreeSummary&)> holds;
  };
  const std::vector<Case> cases = {
      {"an opacity group", [](El e) { return std::move(e).opacity_group(); },
       [](const TreeSummary& s) { return s.opacity_groups; }},
      {"a cache layer", [](El e) { return std::move(e).cache_layer(); },
       [](const TreeSummary& s) { return s.cache_layers; }},
      {"a visibility handler", observed, [](const TreeSummary& s) { return s.layout_observers; }},
  };
  for (const Case& c : cases) {
    test::ViewWindow app;
    bool shown = false;
    app.view = [&] {
      El root = column("root").child(box("plain", 100, 20));
      if (shown) root = std::move(root).child(c.feature(box("featured", 100, 20)));
      return root;
    };
    app.show();
    EXPECT_FALSE(c.holds(app.rt->tree.summary)) << c.name;
    shown = true;
    app.show();
    EXPECT_TRUE(c.holds(app.rt->tree.summary)) << c.name;
    // Gathered afresh, the same lists; only the count of gatherings differs.
    TreeSummary fresh = summarize_tree(app.rt->tree);
    fresh.stamp = app.rt->tree.summary.stamp;
    EXPECT_EQ(app.rt->tree.summary, fresh) << c.name;
    shown = false;
    app.show();
    ASSERT_EQ(app.node("featured"), nullptr) << c.name << ": its exit ended";
    EXPECT_FALSE(c.holds(app.rt->tree.summary)) << c.name << ": gone with the element";
  }
}

// Layout reads are answered each frame only while something observes the
// layout; the frame takes that from the summary.
TEST(TreeSummary, TheFrameAnswersLayoutObserversOnlyWhileOneIsInTheTree) {
  test::ViewWindow app;
  bool shown = true;
  app.view = [&] {
    El root = column("root");
    if (shown) root = std::move(root).child(observed(box("seen", 100, 20)));
    return root;
  };
  app.show();
  EXPECT_TRUE(app.rt->layout_read.layout_observer);
  shown = false;
  app.show();
  app.rt->commit.dirty = 1;
  app.frame();
  EXPECT_FALSE(app.rt->layout_read.layout_observer);
}

// The modal scope is one byte per node. Removing an element whose exit
// ended moves every node after it, and the scope moves with them: the
// dialog stays inside and the button below it outside, without a commit.
TEST(TreeSummary, TheModalScopeFollowsTheNodesWhenAnExitEnds) {
  test::ViewWindow app;
  bool note = true;
  app.view = [&] {
    El root = column("root");
    if (note) root = std::move(root).child(box("note", 100, 20));
    return std::move(root)
        .child(box("outside", 50, 20).focusable(true))
        .child(box("dialog", 200, 100).modal().child(box("inside", 50, 20).focusable(true)));
  };
  app.show();
  note = false;
  app.rt->commit.dirty = 1;
  app.frame();
  ASSERT_NE(app.node("note"), nullptr) << "the note plays its exit";
  const std::uint64_t commits = app.rt->commit.count;
  app.settle();
  ASSERT_EQ(app.node("note"), nullptr) << "its exit ended and the frame removed it";
  ASSERT_EQ(app.rt->commit.count, commits) << "no commit came after the removal";

  ASSERT_TRUE(app.rt->modal.mask);
  const std::vector<std::uint8_t>& mask = *app.rt->modal.mask;
  ASSERT_EQ(mask.size(), app.rt->tree.nodes.size());
  EXPECT_EQ(mask[app.index_of("dialog")], 1);
  EXPECT_EQ(mask[app.index_of("inside")], 1);
  EXPECT_EQ(mask[app.index_of("outside")], 0);
  EXPECT_EQ(app.rt->modal.trap_root, app.index_of("dialog"));
}

}  // namespace
}  // namespace tarn
