// When a frame that only scrolls virtual lists may move their rows without
// asking the view, checked against trees a window's frames committed.
#include "tarn/runtime/commit/remount_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/flexgrid/style.h"
#include "tarn/el/el.h"
#include "tarn/runtime/virtual_list/table.h"
#include "tarn/tests/clocked_window.h"
#include "tarn/tests/scrolled_list.h"

namespace tarn {
namespace {

// Empty because the view reads ListApp's own members; after changing one of them a test sets
// commit.dirty by hand so that the next frame builds.
struct NoState {};

// A window with a column of one or two lists and an optional row of boxes, whose runtime the tests
// alter directly between frames.
struct ListApp : test::ClockedWindow<NoState> {
  bool second = true;
  // Plain boxes beside the lists, in a row of their own.
  int boxes = 0;

  // The view captures this, so the object must stay where it was constructed. The hook is set
  // before show(), so the first tree already comes from it.
  explicit ListApp(int box_count = 0) : boxes(box_count) {
    hooks.on_view = [this] {
      El root = El{}.key("root").width(Dimension::points(400)).height(Dimension::points(600));
      root.style.flex_bits = 1;  // column
      root = std::move(root).child(rows("first"));
      if (second) root = std::move(root).child(rows("second"));
      if (boxes > 0) root = std::move(root).child(box_row(boxes));
      return root;
    };
    show();
  }
  // With 200 boxes of 2 points the row is exactly as wide as the 400-point root; flex_shrink(0)
  // keeps the boxes from being squeezed.
  static El box_row(int count) {
    El row = El{}.key("boxes").height(Dimension::points(2));
    for (int i = 0; i < count; ++i)
      row = std::move(row).child(
          El{}.key("box-" + std::to_string(i)).width(Dimension::points(2)).flex_shrink(0.0f));
    return row;
  }
  // Rows are 20 points high, so row n starts at n * 20 and 1000 rows span 20000 points. The scroll
  // tests rely on this: offset 10000 leads to row 500.
  static El rows(std::string key) {
    return test::scrolled_list(
        1000, [](std::uint64_t) { return El{}.height(Dimension::points(20)).flex_shrink(0.0f); },
        std::move(key), 200.0f);
  }
  // Asks the check about the runtime as it stands, without running a frame that could replace what
  // a case has just changed.
  [[nodiscard]] bool allowed(commit::RemountFlags flags = {}) const {
    return commit::remount_path_allowed(rt->lists, rt->tree, rt->motion.presence, flags);
  }
  // A list is filed under the path of its viewport node plus "/list". Neither lookup is checked,
  // so the key must belong to a list already committed.
  ListEntry& entry(std::string_view list) {
    return *rt->lists.find_entry(std::string(node(list)->path) + "/list");
  }
};

TEST(RemountCheck, EveryListMustBeAsTheLastCommitLeftIt) {
  struct Case {
    const char* name;
    std::function<commit::RemountFlags(ListApp&)> change;
    bool allowed;
  };
  const Case cases[] = {
      {"two settled lists", [](ListApp&) { return commit::RemountFlags{}; }, true},
      {"content to build afresh",
       [](ListApp&) {
         return commit::RemountFlags{true, false};
       },
       false},
      {"a full build asked",
       [](ListApp&) {
         return commit::RemountFlags{false, true};
       },
       false},
      {"no list at all",
       [](ListApp& app) {
         app.rt->lists.entries().clear();
         return commit::RemountFlags{};
       },
       false},
      {"a builder that counts other rows",
       [](ListApp& app) {
         // The committed list has 1000 rows, so a difference of one is enough to refuse.
         app.entry("second").row_builder->count = 999;
         return commit::RemountFlags{};
       },
       false},
      {"a list without a builder",
       [](ListApp& app) {
         app.entry("second").row_builder.reset();
         return commit::RemountFlags{};
       },
       false},
      {"rows and no window",
       [](ListApp& app) {
         VirtualList& list = app.entry("second").list;
         // Start equal to end makes the window empty while the list still counts 1000 rows.
         list.window_end = list.window_start;
         return commit::RemountFlags{};
       },
       false},
      {"a viewport the tree does not hold",
       [](ListApp& app) {
         app.entry("second").list.viewport_path = "root/nowhere";
         return commit::RemountFlags{};
       },
       false},
      {"a stack that is leaving",
       [](ListApp& app) {
         const std::string path = std::string(app.node("second")->path) + "/list";
         // Presence is keyed by node id, so the stack's node is first looked up by its path.
         for (const RetainedNode& n : app.rt->tree.nodes)
           if (n.path == path) app.rt->motion.presence[n.node_id] = PresenceState::Exiting;
         return commit::RemountFlags{};
       },
       false},
      {"a viewport that is coming in",
       [](ListApp& app) {
         app.rt->motion.presence[app.node("first")->node_id] = PresenceState::Entering;
         return commit::RemountFlags{};
       },
       false},
      {"a record a commit took over",
       [](ListApp& app) {
         app.rt->tree.nodes.back().taken = 1;
         return commit::RemountFlags{};
       },
       false},
      {"a list inside another",
       [](ListApp& app) {
         const std::string outer = std::string(app.node("first")->path) + "/list";
         app.rt->lists.list_for(outer + "/row-3/inner", app.node("first")->path);
         return commit::RemountFlags{};
       },
       false},
  };
  for (const Case& c : cases) {
    // Each case alters a window of its own, so no change carries over into the next.
    ListApp app;
    ASSERT_EQ(app.rt->lists.size(), 2u);
    const commit::RemountFlags flags = c.change(app);
    EXPECT_EQ(app.allowed(flags), c.allowed) << c.name;
  }
}

// A frame that scrolls a list while another list plays its exit builds the
// view: the remount moves rows only of a tree at rest.
TEST(RemountCheck, AScrollWhileAListLeavesAsksTheView) {
  ListApp app;
  app.second = false;
  app.rt->commit.dirty = 1;
  app.frame();
  ASSERT_NE(app.node("second"), nullptr) << "the list plays its exit";
  ASSERT_EQ(app.rt->lists.size(), 2u);
  // Taken after the exit frame, so that only the scroll frame can raise the count.
  const int views = app.hooks.view_calls;
  app.rt->scroll.states.state(app.node("first")->node_id).y = 10000.0;
  app.frame();
  EXPECT_GT(app.hooks.view_calls, views);
  EXPECT_NE(app.node("row-500"), nullptr) << "the scrolled list shows its new window";

  app.settle();
  ASSERT_EQ(app.node("second"), nullptr);
  const int settled_views = app.hooks.view_calls;
  // Row 0 lies far from the window around row 500, so the frame cannot get by with the rows it
  // has: it must bring in others, yet without a view call.
  app.rt->scroll.states.state(app.node("first")->node_id).y = 0.0;
  app.frame();
  EXPECT_EQ(app.hooks.view_calls, settled_views) << "once it left, scrolling remounts again";
  EXPECT_NE(app.node("row-0"), nullptr);
}

// A scroll while plain boxes play their exit builds the view too: the
// leaving boxes stand in the list with the slots of a layout gone by, which
// the store dropped when it compacted, and a remount would keep them.
TEST(RemountCheck, AScrollWhileBoxesLeaveAsksTheView) {
  ListApp app(200);
  app.boxes = 0;
  app.rt->commit.dirty = 1;
  app.frame();
  ASSERT_NE(app.node("box-199"), nullptr) << "the boxes play their exit";
  // Here box-199 is still in the tree while the layout store holds fewer than 200 nodes, so not
  // all leaving boxes can have a slot there. Without this the scroll below would not meet the
  // state the test is about.
  ASSERT_LT(app.rt->layout.nodes.size(), 200u) << "the store compacted past the boxes";
  const int views = app.hooks.view_calls;
  app.rt->scroll.states.state(app.node("first")->node_id).y = 10000.0;
  app.frame();
  EXPECT_GT(app.hooks.view_calls, views);
  EXPECT_NE(app.node("row-500"), nullptr) << "the scrolled list shows its new window";
}

}  // namespace
}  // namespace tarn
