// What the commit and the frame keep in order from frame to frame, seen
// through whole frames of a window: tables that forget elements that left,
// and a frame loop that sleeps until the motion it scheduled falls due.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/el/memo_element.h"
#include "tarn/memo/scope.h"
#include "tarn/runtime/frame/frame_clock.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/virtual_list/table.h"
#include "tarn/tests/clocked_window.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/tests/scrolled_list.h"

namespace tarn {
namespace {

El box(std::string key, float w, float h) {
  return El{}.key(std::move(key)).width(Dimension::points(w)).height(Dimension::points(h));
}

// A scrolling viewport 200 points high of `count` rows of 20 points.
El scrolled_rows(std::string key, std::uint64_t count) {
  return test::scrolled_list(
      count, [](std::uint64_t) { return El{}.height(Dimension::points(20)).flex_shrink(0.0f); },
      std::move(key), 200.0f);
}

TEST(FrameUpkeep, ALoopLeavesWithItsElement) {
  test::ViewWindow app;
  bool spinner = true;
  app.view = [&] {
    El root = box("root", 400, 600);
    if (spinner)
      root = std::move(root).child(box("spinner", 20, 20).loop(LoopSpec{Spin{}, 2.0, 0.0}));
    return root;
  };
  app.show();
  ASSERT_NE(app.node("spinner"), nullptr);
  const std::uint64_t id = app.node("spinner")->node_id;
  ASSERT_NE(app.rt->paint.loops.find(id), nullptr);

  spinner = false;
  app.rt->commit.dirty = 1;
  app.frame();
  ASSERT_NE(app.node("spinner"), nullptr) << "the element plays its exit";
  EXPECT_NE(app.rt->paint.loops.find(id), nullptr) << "and keeps its loop while it does";
  for (int i = 0; i < 600 && app.node("spinner") != nullptr; ++i) {
    app.frame();
  }
  ASSERT_EQ(app.node("spinner"), nullptr);
  app.rt->commit.dirty = 1;
  app.frame();
  EXPECT_EQ(app.rt->paint.loops.find(id), nullptr) << "gone with the element";
}

TEST(FrameUpkeep, TablesKeyedByNodeIdForgetAnElementThatLeft) {
  test::ViewWindow app;
  bool log = true;
  app.view = [&] {
    El root = box("root", 400, 600);
    if (!log) return root;
    // A text laid out as paragraphs, whose painted band paint keeps by
    // node id.
    El text = el::text("first line\nsecond line").key("log");
    text.text_mut().paragraphs = 1;
    return std::move(root).child(std::move(text));
  };
  app.show();
  ASSERT_NE(app.node("log"), nullptr);
  const std::uint64_t id = app.node("log")->node_id;
  struct Table {
    const char* name;
    std::function<bool()> holds;
  };
  const Table tables[] = {
      {"painted bands", [&] { return app.rt->paint.content.visible_bands.contains(id); }},
      {"presence", [&] { return app.rt->motion.presence.contains(id); }},
  };
  for (const Table& t : tables)
    ASSERT_TRUE(t.holds()) << t.name << " knows the shown element";

  log = false;
  app.show();
  ASSERT_EQ(app.node("log"), nullptr);
  app.rt->commit.dirty = 1;
  app.frame();
  for (const Table& t : tables)
    EXPECT_FALSE(t.holds()) << t.name << " forgot the element after the next commit";
}

// A memoised card committed again unchanged keeps the motion it has: the
// apply step passes over its nodes.
TEST(FrameUpkeep, AnUnchangedMemoisedRunKeepsItsMotion) {
  test::ViewWindow app;
  const base::Rc<MemoRecord> card = base::Rc<MemoRecord>::make(
      MemoRecord{El{}.child(el::text("title")).child(El{}.child(el::text("body"))), 5, 5, 1});
  std::string head = "head";
  app.view = [&] {
    El memo = El{}.key("card");
    memo.memo = card;
    El root = box("root", 400, 600).child(el::text(head).key("head")).child(std::move(memo));
    root.style.flex_bits = 1;  // column: a longer head leaves the card in place
    return root;
  };
  app.show();
  head = "another head";
  app.show();
  ASSERT_EQ(app.rt->commit.kept_runs.size(), 1u);
  const commit::SettledRun run = app.rt->commit.kept_runs.front();
  EXPECT_EQ(run.count, 4u) << "the card, its title, the box and its body";
  EXPECT_EQ(app.rt->tree.nodes[run.new_start].key, "card");

  // A commit that sets everything at once settles nothing.
  HandlerCx urgent;
  urgent.urgency = 1;
  app.rt->pending = urgent;
  head = "a third head";
  app.rt->commit.dirty = 1;
  app.frame();
  EXPECT_TRUE(app.rt->commit.kept_runs.empty());
}

// A view that reads where an element was laid out sees the answer in the
// frame that lays it out: the commit builds again while an answer the build
// read has moved, twice at most.
TEST(FrameUpkeep, AViewSeesTheLayoutItReadsInTheSameFrame) {
  test::ViewWindow app;
  std::vector<LayoutAnswer> seen;
  bool grows = false;
  app.view = [&] {
    const LayoutAnswer panel = read_layout("panel");
    seen.push_back(panel);
    const float width = grows && panel ? panel->width + 10.0f : 100.0f;
    return box("root", 400, 600).child(box("panel", width, 50));
  };
  app.show();
  seen.clear();
  app.rt->layout_read.layout_reads = LayoutReadTable{};
  app.rt->commit.dirty = 1;
  app.frame();
  ASSERT_EQ(seen.size(), 2u) << "built again once the element had a place";
  EXPECT_FALSE(seen[0]) << "the first build finds nothing laid out";
  EXPECT_EQ(seen[1], (LayoutAnswer{Rect{0, 0, 100, 50}}));

  seen.clear();
  app.rt->commit.dirty = 1;
  app.frame();
  EXPECT_EQ(seen.size(), 1u) << "an answer that holds builds once";

  grows = true;
  seen.clear();
  app.rt->commit.dirty = 1;
  app.frame();
  EXPECT_EQ(seen.size(), 3u) << "an answer that never holds stops after two more builds";
}

// A memoised part that read where an element was laid out is handed out
// again while that answer holds, to within half a point, and built again,
// as a new memo, once the element moved further.
TEST(FrameUpkeep, AMemoisedPartThatReadALayoutIsBuiltAgainOnceItMoved) {
  test::ViewWindow app;
  float above = 10.0f;
  std::vector<LayoutAnswer> seen;
  std::optional<el::MemoPart> kept;
  app.view = [&] {
    if (!kept || !el::reuse_memo_part(*kept)) {
      kept = el::memo_part([&] {
        const LayoutAnswer panel = read_layout("panel");
        seen.push_back(panel);
        return el::text(panel ? "placed" : "waiting").key("note");
      });
    }
    El root = box("root", 400, 600);
    root.style.flex_bits = 1;  // column
    return std::move(root)
        .child(box("above", 100, above))
        .child(box("panel", 100, 50))
        .child(kept->element);
  };
  app.show();
  ASSERT_EQ(seen.size(), 2u) << "built again once the panel had a place";
  EXPECT_FALSE(seen[0]);
  EXPECT_EQ(seen[1], (LayoutAnswer{Rect{0, 10, 100, 50}}));
  const std::uint64_t first = (*kept->element.memo)->memo_id;

  const struct {
    const char* name;
    float above;
    std::size_t builds;
  } cases[] = {
      {"nothing moved", 10.0f, 2},
      {"the panel moved less than half a point", 10.4f, 2},
      {"the panel moved", 30.0f, 3},
  };
  for (const auto& c : cases) {
    above = c.above;
    app.rt->commit.dirty = 1;
    app.frame();
    EXPECT_EQ(seen.size(), c.builds) << c.name;
  }
  EXPECT_EQ(seen.back(), (LayoutAnswer{Rect{0, 30, 100, 50}}));
  EXPECT_NE((*kept->element.memo)->memo_id, first) << "the part built again is a new memo";
}

TEST(FrameUpkeep, AListThatLeftLeavesTheListTable) {
  test::ViewWindow app;
  bool second = true;
  app.view = [&] {
    El root = box("root", 400, 600);
    root.style.flex_bits = 1;  // column
    root = std::move(root).child(scrolled_rows("first", 1000));
    if (second) root = std::move(root).child(scrolled_rows("second", 1000));
    return root;
  };
  app.show();
  ASSERT_EQ(app.rt->lists.size(), 2u);
  second = false;
  app.show();
  EXPECT_EQ(app.rt->lists.size(), 1u) << "the list that left is forgotten";
  EXPECT_EQ(app.rt->commit.state.memo.node_count, app.rt->tree.nodes.size())
      << "the memoised runs follow the removal of the list's records";
  const std::string list_path = std::string(app.node("first")->path) + "/list";
  ListEntry* entry = app.rt->lists.find_entry(list_path);
  ASSERT_NE(entry, nullptr);

  // Scrolling the list that stayed moves its window by remounting rows,
  // without asking the view.
  const std::size_t start = entry->list.window_start;
  const int views = app.hooks.view_calls;
  app.rt->scroll.states.state(app.node("first")->node_id).y = 10000.0;
  app.frame();
  EXPECT_EQ(app.hooks.view_calls, views) << "the view was not asked";
  entry = app.rt->lists.find_entry(list_path);
  ASSERT_NE(entry, nullptr);
  EXPECT_GT(entry->list.window_start, start) << "the window moved";
  EXPECT_NE(app.node("row-500"), nullptr);
}

TEST(FrameUpkeep, AFrameWhoseOnlyWorkIsADelayedChangeSleepsUntilIt) {
  test::ViewWindow app;
  app.view = [] { return box("root", 400, 600).child(box("panel", 100, 100)); };
  app.show();
  EXPECT_EQ(app.rt->frame_state.settle_state, SettleState::Settled);
  const std::uint64_t panel = app.node("panel")->node_id;
  MotionRequest later = MotionRequest::spring(0.3f, 0.0f);
  later.delay = 0.5f;
  app.rt->motion.scene.animate_with_spec(panel, prop::kOpacity, ValueKind::Fraction, 0.5f, later);
  const int views = app.hooks.view_calls;

  EXPECT_FALSE(app.frame()) << "no frame follows while the change waits";
  ASSERT_TRUE(app.rt->frame_state.settle_deadline);
  const double due = *app.rt->frame_state.settle_deadline;
  EXPECT_NEAR(due - app.rt->motion.clock, 0.5, 0.02);
  EXPECT_EQ(app.rt->next_frame_deadline(), due) << "the loop sleeps until then";

  EXPECT_EQ(app.hooks.view_calls, views) << "the view was never asked";
}

// A container that scrolled keeps its change mark a moment; the frame loop
// sleeps until the mark runs out instead of running a frame at a time.
TEST(FrameUpkeep, AScrollChangeMarkWakesTheLoopOnceWhenItRunsOut) {
  test::ViewWindow app;
  app.view = [] { return box("root", 400, 600).child(scrolled_rows("rows", 100)); };
  app.show();
  ASSERT_FALSE(app.rt->frame_state.settle_deadline);
  const std::uint64_t viewport = app.node("rows")->node_id;
  ScrollState& state = app.rt->scroll.states.state(viewport);
  state.note_change(app.rt->motion.clock);
  const double until = *state.changed_until;

  EXPECT_FALSE(app.frame(0.001)) << "nothing moves meanwhile";
  ASSERT_TRUE(app.rt->frame_state.settle_deadline);
  EXPECT_DOUBLE_EQ(*app.rt->frame_state.settle_deadline, until);
  EXPECT_EQ(app.rt->next_frame_deadline(), until) << "the loop sleeps until then";

  for (int i = 0; i < 10 && app.rt->motion.clock < until; ++i)
    app.frame();
  ASSERT_GE(app.rt->motion.clock, until);
  EXPECT_FALSE(app.rt->scroll.states.find(viewport)->changed_until) << "the mark ran out";
  EXPECT_FALSE(app.rt->frame_state.settle_deadline) << "and wakes nothing more";
}

// An element that leaves where nobody can see it, drawn transparent or
// not drawn at all, leaves the tree in the frame it left; one in view plays
// its exit.
TEST(FrameUpkeep, AnElementNobodyCanSeeLeavesWithoutItsExit) {
  struct Case {
    const char* name;
    std::function<El()> leaving;
    bool gone_at_once;
  };
  const Case cases[] = {
      {"in view", [] { return box("leaving", 40, 40); }, false},
      {"transparent", [] { return box("leaving", 40, 40).opacity(0.0f); }, true},
      {"below the window", [] { return box("leaving", 40, 40).absolute_at(0, 900); }, true},
  };
  for (const Case& c : cases) {
    test::ViewWindow app;
    bool shown = true;
    app.view = [&] {
      El root = box("root", 400, 600);
      if (shown) root = std::move(root).child(c.leaving());
      return root;
    };
    app.show();
    ASSERT_NE(app.node("leaving"), nullptr) << c.name;
    shown = false;
    app.rt->commit.dirty = 1;
    app.frame();
    EXPECT_EQ(app.node("leaving") == nullptr, c.gone_at_once) << c.name;
    app.settle();
    EXPECT_EQ(app.node("leaving"), nullptr) << c.name << ": its exit ends in the end";
  }
}

}  // namespace
}  // namespace tarn
