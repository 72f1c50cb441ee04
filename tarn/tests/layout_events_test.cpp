/*
 * Runs the passes that tell elements where they are laid out, drawn or visible, and the layout
 * reads through which a build asks for an element's place. Most tests make a small tree by hand,
 * bind handlers, set rectangles, call a pass directly and inspect the events left in the input
 * queue; one goes through a window's whole frames. A pass compares against what it recorded in the
 * runtime before, so the steps within a test share state and depend on their order. Drawn and
 * visibility passes also need the observer list gathered after the handlers are bound.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/commit/read_settle.h"
#include "tarn/runtime/commit/tree_summary.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/clocked_window.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::handlers_of;
using test::make_runtime;
using test::paint;

// An empty state type: the typed handlers take the application's state as their first argument,
// and these tests have none to give.
struct LayoutApp {};

// Handlers that only need to be bound.
SharedStateFn<void(const Rect&, HandlerCx&)> rect_slot() {
  return shared_typed_handler<void(const Rect&, HandlerCx&)>(
      [](LayoutApp&, const Rect&, HandlerCx&) {});
}
SharedStateFn<void(const Rect&)> screen_slot() {
  return shared_typed_handler<void(const Rect&)>([](LayoutApp&, const Rect&) {});
}
SharedStateFn<void(bool, HandlerCx&)> visible_slot() {
  return shared_typed_handler<void(bool, HandlerCx&)>([](LayoutApp&, bool, HandlerCx&) {});
}

// The node stores its rectangle as left, top, right and bottom edges, with the size apart, so both
// are set together. A Rect of {10, 20, 100, 30} becomes the edges {10, 20, 110, 50} and the size
// {100, 30}.
void lay(Runtime& rt, std::uint32_t index, Rect r) {
  rt.tree.nodes[index].laid_rect = {r.x, r.y, r.x + r.width, r.y + r.height};
  rt.tree.nodes[index].size = {r.width, r.height};
}

// Copies the waiting events of one type in queue order and leaves the queue as it is. Events from
// earlier passes are therefore counted again unless a test clears the queue in between.
template <class E>
std::vector<E> queued(const Runtime& rt) {
  std::vector<E> out;
  for (const QueuedInput& q : rt.input.input_queue)
    if (const E* e = std::get_if<E>(&q.event)) out.push_back(*e);
  return out;
}

// A window of 400 by 300 whose root holds a list with one item.
struct Tree {
  // Members are initialised before this body runs, so the runtime already exists when the nodes
  // are added. The list is laid out taller than the root, 1000 against 300, as scrolled content
  // would be.
  Tree() {
    root = add_node(*rt, std::nullopt, "root");
    list = add_node(*rt, root, "list");
    item = add_node(*rt, list, "item");
    lay(*rt, root, {0, 0, 400, 300});
    lay(*rt, list, {0, 0, 400, 1000});
    lay(*rt, item, {10, 20, 100, 30});
  }
  // The last argument is the scale: one point is two screen pixels, which the screen reports below
  // rely on.
  std::unique_ptr<Runtime> rt = make_runtime(400, 300, 2);
  std::uint32_t root = 0, list = 0, item = 0;
};

TEST(ReportLayoutChanges, ReportsOnlyPastHalfAPointFromTheLastReport) {
  Tree t;
  handlers_of(*t.rt, t.item).on_layout_tx = rect_slot();
  struct Frame {
    float x;
    bool quiet;
    bool reports;
  };
  // Creeping by 0.3 a frame reports every other frame; a quiet pass
  // records its rectangle as reported.
  const Frame frames[] = {{10.0f, false, true},  {10.3f, false, false}, {10.6f, false, true},
                          {10.9f, false, false}, {11.0f, false, false}, {11.2f, false, true},
                          {20.0f, true, false},  {20.4f, false, false}, {21.0f, false, true}};
  std::size_t events = 0;
  for (const Frame& f : frames) {
    lay(*t.rt, t.item, {f.x, 20, 100, 30});
    EXPECT_EQ(report_layout_changes(layout_event_records(*t.rt), f.quiet, false, {}), f.reports)
        << "x " << f.x;
    if (f.reports) ++events;
    // The queue is not cleared between frames, and waiting layout reports of the same node pile up
    // here, so the size must equal the total of reports so far.
    const auto reports = queued<input::LayoutTransform>(*t.rt);
    ASSERT_EQ(reports.size(), events) << "x " << f.x;
    if (f.reports) {
      EXPECT_FLOAT_EQ(reports.back().rect.x, f.x);
    }
  }
}

// A node that stops reporting forgets its last report, wherever it stood
// among the others, and reports as new when it starts again.
TEST(ReportLayoutChanges, AReporterThatStopsAndStartsAgainReportsAsNew) {
  Tree t;
  Runtime& rt = *t.rt;
  const std::uint32_t rows[] = {t.item, add_node(rt, t.list, "b"), add_node(rt, t.list, "c")};
  lay(rt, rows[1], {10, 60, 100, 30});
  lay(rt, rows[2], {10, 100, 100, 30});
  struct Step {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> reported;
  };
  // Binding or emptying the handler slot is what makes a node a reporter or stops it being one;
  // its rectangle is left alone.
  const auto reporting = [&](int row, bool on) {
    auto& slot = handlers_of(rt, rows[row]).on_layout_tx;
    if (on) {
      slot = rect_slot();
    } else {
      slot = {};
    }
  };
  // The steps build on each other. Each stop and restart must bring back just the restarted row,
  // which shows that its neighbours kept their own records although one in the last, middle or
  // first place was dropped.
  const Step steps[] = {
      {"first pass",
       [&] {
         for (int row = 0; row < 3; ++row)
           reporting(row, true);
       },
       {"root/list/item", "root/list/b", "root/list/c"}},
      {"at rest", [] {}, {}},
      {"the last stops", [&] { reporting(2, false); }, {}},
      {"the last starts again", [&] { reporting(2, true); }, {"root/list/c"}},
      {"the middle stops", [&] { reporting(1, false); }, {}},
      {"the middle starts again", [&] { reporting(1, true); }, {"root/list/b"}},
      {"the first stops", [&] { reporting(0, false); }, {}},
      {"the first starts again", [&] { reporting(0, true); }, {"root/list/item"}},
      {"the last moves",
       [&] {
         // A move of one point is past the half-point threshold, and the other two rows stay
         // silent beside it.
         lay(rt, rows[2], {10, 101, 100, 30});
       },
       {"root/list/c"}},
  };
  for (const Step& step : steps) {
    // Emptied before each step so that the paths gathered below belong to this pass alone.
    rt.input.input_queue.clear();
    step.change();
    report_layout_changes(layout_event_records(rt), false, false, {});
    std::vector<std::string> paths;
    for (const input::LayoutTransform& e : queued<input::LayoutTransform>(rt))
      paths.emplace_back(e.path.view());
    EXPECT_EQ(paths, step.reported) << step.name;
  }
}

TEST(ReportLayoutChanges, AMovedWindowReportsScreenPixelsOnceReplacingOlderReports) {
  Tree t;
  const auto other = add_node(*t.rt, t.root, "other");
  lay(*t.rt, other, {50, 60, 20, 10});
  handlers_of(*t.rt, t.item).on_screen_layout_tx = screen_slot();
  handlers_of(*t.rt, other).on_screen_layout_tx = screen_slot();
  EXPECT_TRUE(report_layout_changes(layout_event_records(*t.rt), false, true, {}));
  EXPECT_FALSE(report_layout_changes(layout_event_records(*t.rt), false, true, {}))
      << "nothing moved";
  // The position is in screen pixels and is not scaled. The item at (10, 20) points lands at 1000
  // + 2 × 10 = 1020 and 500 + 2 × 20 = 540, and its 100 by 30 points become 200 by 60 pixels.
  t.rt->metrics.window_position = {1000, 500};
  EXPECT_TRUE(report_layout_changes(layout_event_records(*t.rt), false, true, {}));
  const auto reports = queued<input::ScreenLayout>(*t.rt);
  ASSERT_EQ(reports.size(), 2u) << "one waiting report per element";
  EXPECT_EQ(reports[0].path, "root/list/item");
  EXPECT_EQ(reports[0].rect, (Rect{1020, 540, 200, 60})) << "window origin plus twice the points";
  EXPECT_EQ(reports[1].rect, (Rect{1100, 620, 40, 20}));
  // The two kinds of report are separate: a pass for screen places queues no window-place events.
  EXPECT_TRUE(queued<input::LayoutTransform>(*t.rt).empty());
}

TEST(ReportLayoutChanges, ReportsWindowPlacesWithScrollOffsetsTakenOff) {
  Tree t;
  handlers_of(*t.rt, t.item).on_layout_tx = rect_slot();
  // The item is laid out at y 20 inside the list, so a scroll offset of 15 puts it at 5 in the
  // window. Its laid rectangle itself does not change.
  t.rt->scroll.states.state(t.rt->tree.nodes[t.list].node_id).y = 15;
  report_layout_changes(layout_event_records(*t.rt), false, false, {});
  const auto reports = queued<input::LayoutTransform>(*t.rt);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rect, (Rect{10, 5, 100, 30}));
}

// Siblings in a scrolled list share their parent's shift unless anchored:
// an anchored reporter is placed by its anchor, in a summarised tree as in
// one never summarised.
TEST(ReportLayoutChanges, AnAnchoredReporterIsPlacedByItsAnchorBesideItsSiblings) {
  for (const bool summarised : {false, true}) {
    Tree t;
    Runtime& rt = *t.rt;
    const std::uint32_t menu = add_node(rt, t.list, "menu");
    lay(rt, menu, {0, 0, 80, 40});
    Extras extras;
    // The menu is a child of the list like the item, but it hangs from the item's bottom edge with
    // a gap of 4, so the shift its sibling gets from the list must not be reused for it.
    extras.anchor = AnchorSpec{.key = "item", .side = AnchorSide::Bottom, .gap = 4};
    rt.tree.nodes[menu].extras = base::Rc<Extras>::make(std::move(extras));
    handlers_of(rt, t.item).on_layout_tx = rect_slot();
    handlers_of(rt, menu).on_layout_tx = rect_slot();
    rt.scroll.states.state(rt.tree.nodes[t.list].node_id).y = 15;
    if (summarised) refresh_tree_summary(SummaryCx{rt.tree, rt.motion, rt.paint, rt.modal});
    report_layout_changes(layout_event_records(rt), false, false, {});
    const auto reports = queued<input::LayoutTransform>(rt);
    ASSERT_EQ(reports.size(), 2u) << summarised;
    // Reports come in tree order, the item before the menu, which is what pairs each node with its
    // event here.
    for (const auto& [node, report] :
         {std::pair{t.item, reports[0]}, std::pair{menu, reports[1]}}) {
      const RetainedNode& n = rt.tree.nodes[node];
      // The expected place is worked out for each node on its own from its drawn shift, so a shift
      // wrongly carried over from the sibling would show up as a difference.
      const Point shift = drawn_shift(rt.tree.nodes, &rt.scroll.states, node, 400, 300);
      EXPECT_EQ(report.rect,
                (Rect{n.laid_rect[0] + shift.x, n.laid_rect[1] + shift.y, n.size.x, n.size.y}))
          << report.path << (summarised ? " summarised" : "");
    }
    // Laid at 0, the menu would be drawn at the item's 20 less 20 with it.
    EXPECT_NE(reports[1].rect.y, reports[0].rect.y - 20) << "placed by its anchor";
  }
}

// A pass over the inputs the last one read is skipped; a scroll, a window
// move or a tree gathered again (as each commit does) is looked at anew.
TEST(ReportLayoutChanges, ASummarisedTreeAtRestIsNotWalkedButEveryChangeIs) {
  Tree t;
  handlers_of(*t.rt, t.item).on_layout_tx = rect_slot();
  handlers_of(*t.rt, t.item).on_screen_layout_tx = screen_slot();
  Runtime& rt = *t.rt;
  // Does by hand the gathering that a commit would do, with the tree summary refreshed before the
  // exit cache is filled. Steps that do not call it leave the summary as it was, so the pass has
  // to notice their change by other means.
  const auto summarise = [&] {
    refresh_tree_summary(SummaryCx{rt.tree, rt.motion, rt.paint, rt.modal});
    fill_exit_cache(rt.tree, rt.motion, rt.paint);
  };
  summarise();
  struct Step {
    const char* name;
    std::function<void()> change;
    bool reports;
  };
  const Step steps[] = {
      {"first pass", [] {}, true},
      {"at rest", [] {}, false},
      {"container scrolled", [&] { rt.scroll.states.state(rt.tree.nodes[t.list].node_id).y = 15; },
       true},
      {"at rest again", [] {}, false},
      {"window moved",
       [&] {
         rt.metrics.window_position = {300, 200};
       },
       true},
      {"laid out anew",
       [&] {
         lay(rt, t.item, {40, 20, 100, 30});
         summarise();
       },
       true},
  };
  for (const Step& step : steps) {
    step.change();
    // Both passes run before their results are joined. Calling the second inside the || would skip
    // it whenever the first reported, and its own record would then fall behind.
    const bool layout = report_layout_changes(layout_event_records(rt), false, false, {});
    const bool screen = report_layout_changes(layout_event_records(rt), false, true, {});
    EXPECT_EQ(layout || screen, step.reports) << step.name;
  }
  const auto reports = queued<input::LayoutTransform>(rt);
  // The first pass, the scroll and the new layout each queue a window-place report. The window
  // move adds a screen report and no third kind of change to this list.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports.back().rect, (Rect{40, 5, 100, 30}));
}

// A window of memoised rows, each a box that hears where it is laid out
// in the window and on the screen, committed through the frame: after a
// commit that keeps most rows as they stood, each reporter's entry is still
// where it is drawn, and exactly the boxes that moved report.
TEST(ReportLayoutChanges, AfterACommitExactlyTheBoxesThatMovedReport) {
  test::ViewWindow app;
  Runtime& rt = *app.rt;
  std::vector<std::string> laid;
  std::vector<std::string> screened;
  std::vector<float> heights(6, 20.0f);
  std::vector<bool> shown(6, true);
  std::vector<base::Rc<MemoRecord>> records;
  std::uint64_t next_memo = 1;
  // Makes a row whose box writes its key into both lists when its handlers are called. Every
  // record takes a fresh number, so a row recorded anew differs from the earlier record even when
  // its box has the same size.
  const auto recorded = [&](std::size_t k) {
    const std::string key = "box" + std::to_string(k);
    El row = El{}.key(key).width(Dimension::points(100)).height(Dimension::points(heights[k]));
    row = std::move(row).on_layout_tx(
        [&laid, key](test::NoState&, const Rect&, HandlerCx&) { laid.push_back(key); });
    row.handlers_mut().on_screen_layout_tx = shared_typed_handler<void(const Rect&)>(
        [&screened, key](test::NoState&, const Rect&) { screened.push_back(key); });
    const std::uint64_t id = next_memo++;
    return base::Rc<MemoRecord>::make(MemoRecord{El{}.child(std::move(row)), id, id, 1});
  };
  for (std::size_t k = 0; k < heights.size(); ++k)
    records.push_back(recorded(k));
  const auto record_row = [&](std::size_t k) { records[k] = recorded(k); };
  app.view = [&] {
    El root = El{}.key("root").width(Dimension::points(400)).height(Dimension::points(600));
    root.style.flex_bits = 1;  // column
    for (std::size_t k = 0; k < records.size(); ++k) {
      // A hidden row is left out, but the others keep keys made from their own index. Row 4 is
      // thus still "row4" once row 3 is gone, and can be matched with its earlier self.
      if (!shown[k]) continue;
      El memo = El{}.key("row" + std::to_string(k));
      memo.memo = records[k];
      root = std::move(root).child(std::move(memo));
    }
    return root;
  };
  struct Step {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> laid;
    std::vector<std::string> screened;
  };
  const std::vector<std::string> all = {"box0", "box1", "box2", "box3", "box4", "box5"};
  // Changes to heights, visibility, scroll and window position carry over to the later steps.
  // Growing row 1 from 20 to 30 changes its own size and moves the rows below by 10; removing row
  // 3 moves rows 4 and 5 up by 20. Box 3 stays away from then on. Scrolling changes both kinds of
  // place, while a window move changes the screen place alone.
  const Step steps[] = {
      {"first frame", [] {}, all, all},
      {"a row recorded anew in its place", [&] { record_row(2); }, {}, {}},
      {"a row grown, the rows below it carried and moved",
       [&] {
         heights[1] = 30.0f;
         record_row(1);
       },
       {"box1", "box2", "box3", "box4", "box5"},
       {"box1", "box2", "box3", "box4", "box5"}},
      {"a row gone, the rows below it carried and moved",
       [&] { shown[3] = false; },
       {"box4", "box5"},
       {"box4", "box5"}},
      {"the root scrolled, with a row recorded anew",
       [&] {
         rt.scroll.states.state(rt.tree.nodes[test::node_index(rt, "root")].node_id).y = 5;
         record_row(0);
       },
       {"box0", "box1", "box2", "box4", "box5"},
       {"box0", "box1", "box2", "box4", "box5"}},
      {"the window moved, with a row recorded anew",
       [&] {
         rt.metrics.window_position = {300, 200};
         record_row(5);
       },
       {},
       {"box0", "box1", "box2", "box4", "box5"}},
  };
  for (const Step& step : steps) {
    // The handlers append to these lists while the frame runs, so they are emptied first to hold
    // this step's calls alone.
    laid.clear();
    screened.clear();
    step.change();
    app.show();
    EXPECT_EQ(laid, step.laid) << step.name;
    EXPECT_EQ(screened, step.screened) << step.name;
    // Every reporter's entry is where it is drawn.
    const TreeSummary& summary = rt.tree.summary;
    // The record is parallel to the summary's reporter list: the entry at p belongs to the
    // reporter at p. A commit that shifts reporters has to keep the two in step, which is why the
    // node id is compared as well as the rectangle.
    const auto& memory = rt.layout_read.layout_events.layout;
    ASSERT_EQ(memory.size(), summary.layout_reporters.size()) << step.name;
    for (std::size_t p = 0; p < memory.size(); ++p) {
      const std::uint32_t i = summary.layout_reporters[p];
      EXPECT_EQ(memory[p].node_id, rt.tree.nodes[i].node_id) << step.name;
      EXPECT_EQ(memory[p].rect, node_rect_in(rt.scroll.states, rt.metrics, rt.tree.nodes, i, true))
          << step.name << ": " << rt.tree.nodes[i].path.view();
    }
  }
}

TEST(ReportDrawnLayouts, ScrollingReportsMovedOnlyAndALayoutChangeAFullReport) {
  Tree t;
  handlers_of(*t.rt, t.item).on_drawn_layout_tx = rect_slot();
  // No commit runs here to gather the observers, so it is done by hand, and after the handler is
  // bound because the summary is taken from the tree as it stands.
  t.rt->layout_read.layout_observer = summarize_tree(t.rt->tree).layout_observers;
  struct Step {
    const char* name;
    Rect painted;
    Rect laid;
    std::uint32_t silence;
    std::optional<bool> moved_only;  // none: no event
  };
  // A new painted place with the same laid rectangle counts as moved only; a new laid rectangle
  // calls for a full report. Read silence lets the scroll from 5 to -5 through but holds back the
  // layout change to a width of 120. The next change, to 140 without silence, is reported in full.
  const Step steps[] = {
      {"first paint", {10, 20, 100, 30}, {10, 20, 100, 30}, 0, false},
      {"unchanged", {10, 20, 100, 30}, {10, 20, 100, 30}, 0, std::nullopt},
      {"a drift under half a point", {10, 20.4f, 100, 30}, {10, 20, 100, 30}, 0, std::nullopt},
      {"scrolled", {10, 5, 100, 30}, {10, 20, 100, 30}, 0, true},
      {"scrolled while silent", {10, -5, 100, 30}, {10, 20, 100, 30}, 1, true},
      {"laid out anew while silent", {10, -5, 120, 30}, {10, 20, 120, 30}, 1, std::nullopt},
      {"laid out anew", {10, -5, 140, 30}, {10, 20, 140, 30}, 0, false},
  };
  for (const Step& s : steps) {
    t.rt->input.input_queue.clear();
    lay(*t.rt, t.item, s.laid);
    paint(*t.rt, t.item, s.painted);
    t.rt->frame_state.read_silence = s.silence != 0;
    // The return value says whether anything was queued, so it must agree with the queue checked
    // below.
    EXPECT_EQ(report_drawn_layouts(layout_event_records(*t.rt)), s.moved_only.has_value())
        << s.name;
    const auto reports = queued<input::DrawnLayoutTransform>(*t.rt);
    ASSERT_EQ(reports.size(), s.moved_only ? 1u : 0u) << s.name;
    if (s.moved_only) {
      EXPECT_EQ(reports[0].moved_only, *s.moved_only) << s.name;
      EXPECT_EQ(reports[0].rect, s.painted) << s.name;
    }
  }
}

TEST(ReportDrawnLayouts, WaitsWhileAPlacementAncestorStillScrolls) {
  Tree t;
  handlers_of(*t.rt, t.item).on_drawn_layout_tx = rect_slot();
  t.rt->layout_read.layout_observer = summarize_tree(t.rt->tree).layout_observers;
  paint(*t.rt, t.item, {10, 20, 100, 30});
  // The fling belongs to the list, not to the item that listens. The pass held back here must not
  // record the place as reported, or the call after the fling ends would find nothing new.
  t.rt->scroll.states.state(t.rt->tree.nodes[t.list].node_id).fling_speed = 3.0f;
  EXPECT_FALSE(report_drawn_layouts(layout_event_records(*t.rt))) << "a fling is still under way";
  t.rt->scroll.states.state(t.rt->tree.nodes[t.list].node_id).fling_speed = 0.0f;
  EXPECT_TRUE(report_drawn_layouts(layout_event_records(*t.rt))) << "at rest it reports";
}

TEST(ReportVisibility, HalfOnScreenCountsAsVisible) {
  struct Case {
    const char* name;
    Rect painted;
    bool visible;
  };
  // The window is 400 by 300.
  const Case cases[] = {
      {"inside", {10, 10, 100, 100}, true},
      {"exactly half below the bottom", {10, 250, 100, 100}, true},
      {"less than half on screen", {10, 251, 100, 100}, false},
      {"off to the left", {-200, 10, 100, 100}, false},
      {"larger than the window, covering half of it", {-400, 0, 600, 600}, true},
      {"larger than the window, covering less", {-401, 0, 600, 600}, false},
  };
  for (const Case& c : cases) {
    Tree t;
    handlers_of(*t.rt, t.item).on_visible = visible_slot();
    t.rt->layout_read.layout_observer = summarize_tree(t.rt->tree).layout_observers;
    paint(*t.rt, t.item, c.painted);
    EXPECT_EQ(report_visibility(layout_event_records(*t.rt)), c.visible)
        << c.name << ": only a visible first report";
    // A first finding of hidden queues nothing but is still recorded, so a later pass has
    // something to compare with.
    EXPECT_EQ(t.rt->layout_read.layout_events.visible.at(t.rt->tree.nodes[t.item].node_id),
              c.visible)
        << c.name;
  }
}

TEST(ReportVisibility, QueuesOnlyChangesAndReplacesAWaitingReport) {
  Tree t;
  handlers_of(*t.rt, t.item).on_visible = visible_slot();
  t.rt->layout_read.layout_observer = summarize_tree(t.rt->tree).layout_observers;
  paint(*t.rt, t.item, {10, 10, 100, 100});
  EXPECT_TRUE(report_visibility(layout_event_records(*t.rt)));
  EXPECT_FALSE(report_visibility(layout_event_records(*t.rt))) << "still visible";
  // The item leaves the window while the earlier report of it being visible is still waiting in
  // the queue.
  paint(*t.rt, t.item, {10, 900, 100, 100});
  EXPECT_TRUE(report_visibility(layout_event_records(*t.rt)));
  const auto reports = queued<input::Visible>(*t.rt);
  ASSERT_EQ(reports.size(), 1u) << "the newer report replaces the waiting one";
  EXPECT_FALSE(reports[0].visible);

  // The item is still painted at 900, outside the 300-point window, but the band starts at 750 -
  // 50 = 700. Visibility is now judged by the band, so the same place becomes visible without a
  // new paint.
  t.rt->layout_read.viewport_band = ViewportBand{750, 50, 0};
  EXPECT_TRUE(report_visibility(layout_event_records(*t.rt))) << "the band from 700 down shows it";
  EXPECT_TRUE(queued<input::Visible>(*t.rt).back().visible);
}

TEST(ReportVisibility, NewReportsReplaceWaitingOnesOfTheirNodesOnly) {
  Tree t;
  const std::uint32_t other = add_node(*t.rt, t.list, "other");
  lay(*t.rt, other, {10, 60, 100, 30});
  for (const std::uint32_t i : {t.item, other})
    handlers_of(*t.rt, i).on_visible = visible_slot();
  t.rt->layout_read.layout_observer = summarize_tree(t.rt->tree).layout_observers;
  paint(*t.rt, t.item, {10, 10, 100, 100});
  paint(*t.rt, other, {10, 120, 100, 100});
  ASSERT_TRUE(report_visibility(layout_event_records(*t.rt)));
  // A report of a node that has gone waits between the two passes.
  queue_input_event(t.rt->input.input_queue, input::Visible{"root/gone", true});
  paint(*t.rt, t.item, {10, 900, 100, 100});
  paint(*t.rt, other, {10, 1000, 100, 100});
  ASSERT_TRUE(report_visibility(layout_event_records(*t.rt)));

  std::vector<std::pair<std::string, bool>> reports;
  for (const input::Visible& v : queued<input::Visible>(*t.rt))
    reports.emplace_back(std::string(v.path.view()), v.visible);
  // The waiting reports of the two nodes stood ahead of the one for the gone node. They are taken
  // out and the new ones added at the end, rather than being overwritten in place, and the report
  // of a path that this pass does not touch is kept.
  const std::vector<std::pair<std::string, bool>> expected = {
      {"root/gone", true},
      {std::string(t.rt->tree.nodes[t.item].path.view()), false},
      {std::string(t.rt->tree.nodes[other].path.view()), false},
  };
  EXPECT_EQ(reports, expected) << "each node's newer report replaced its waiting one, in order";
}

TEST(LayoutReads, WindowPrefixAnswersThePlaceOnScreenInsideAScrolledList) {
  Tree t;
  t.rt->scroll.states.state(t.rt->tree.nodes[t.list].node_id).y = 15;
  // A plain key answers with the laid-out place and ignores scrolling. The window prefix takes the
  // list's offset off, 20 - 15 = 5. A key that no node has answers with nothing.
  EXPECT_EQ(answer_layout_read(layout_read_records(*t.rt), "item"),
            (LayoutAnswer{Rect{10, 20, 100, 30}}));
  EXPECT_EQ(answer_layout_read(layout_read_records(*t.rt), std::string(kWindowReadPrefix) + "item"),
            (LayoutAnswer{Rect{10, 5, 100, 30}}));
  EXPECT_EQ(answer_layout_read(layout_read_records(*t.rt), "nothing"), std::nullopt);
}

TEST(LayoutReads, RefreshAnswersEveryHeldKeyAgain) {
  Tree t;
  // One held key has no answer yet though its node exists, and the other has an old answer though
  // its node does not. The refresh must correct both, and it keeps the unanswered key in the
  // table.
  t.rt->layout_read.layout_reads.answers["item"] = std::nullopt;
  t.rt->layout_read.layout_reads.answers["gone"] = Rect{1, 2, 3, 4};
  refresh_layout_reads(read_refresh_records(*t.rt));
  EXPECT_EQ(t.rt->layout_read.layout_reads.answers.at("item"),
            (LayoutAnswer{Rect{10, 20, 100, 30}}));
  EXPECT_EQ(t.rt->layout_read.layout_reads.answers.at("gone"), std::nullopt);
}

// A build whose nodes lay the item out at `x`, reading `keys`.
void build_into(CommitOutput& out, float x, std::vector<std::string> keys) {
  // The same output is handed back for each rebuild, so it is reset first; otherwise the nodes and
  // read requests of the earlier build would stay in it.
  out = CommitOutput{};
  RetainedNode root;
  root.path = "root";
  root.key = "root";
  RetainedNode item;
  // The parent is an index into the output's nodes, where the root comes first.
  item.parent = 0;
  item.path = "root/item";
  item.key = "item";
  item.laid_rect = {x, 0, x + 10, 10};
  item.size = {10, 10};
  out.nodes = {root, item};
  for (std::string& key : keys)
    out.read_requests.push_back(LayoutReadRequest{ReadCompare::Plain, {}, std::move(key)});
}

TEST(SettleLayoutReads, BuildsAgainWhileAReadChangedAndAtMostTwice) {
  struct Case {
    const char* name;
    std::vector<float> xs;  // where each build lays the item out
    int builds;
  };
  // In the first case the table starts empty, so the answer at 5 is a change and calls for a
  // second build, which finds 5 again and ends it. In the second case every build moves the item,
  // and the limit stops it after 5, 50 and 100; the 150 is never built.
  const Case cases[] = {
      {"a first read sees none, the second build the real place", {5, 5, 5}, 2},
      {"a read that keeps changing stops after two rebuilds", {5, 50, 100, 150}, 3},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime();
    CommitOutput built;
    build_into(built, c.xs[0], {"item"});
    int builds = 1;
    settle_layout_reads(read_refresh_records(*rt), built, [&](CommitOutput& out) {
      // The count of builds done so far is also the index of the next place, so it is raised after
      // use.
      build_into(out, c.xs[static_cast<std::size_t>(builds)], {"item"});
      ++builds;
    });
    EXPECT_EQ(builds, c.builds) << c.name;
    const float x = c.xs[static_cast<std::size_t>(builds - 1)];
    EXPECT_EQ(rt->layout_read.layout_reads.answers.at("item"), (LayoutAnswer{Rect{x, 0, 10, 10}}))
        << c.name << ": the latest build's answer is kept";
  }
}

TEST(SettleLayoutReads, KeepsOnlyTheKeysTheLatestBuildRead) {
  auto rt = make_runtime();
  rt->layout_read.layout_reads.answers["old"] = Rect{};
  // This equals what the build below gives for the item at x 5, so the read has not changed and no
  // rebuild may follow.
  rt->layout_read.layout_reads.answers["item"] = Rect{5, 0, 10, 10};
  CommitOutput built;
  build_into(built, 5, {"item"});
  settle_layout_reads(read_refresh_records(*rt), built,
                      [](CommitOutput&) { FAIL() << "no answer changed"; });
  EXPECT_FALSE(rt->layout_read.layout_reads.answers.contains("old"));
  EXPECT_TRUE(rt->layout_read.layout_reads.answers.contains("item"));

  // With no read requests there is nothing to settle, yet the call still has to run: it drops the
  // answer for "item" left by the build before.
  CommitOutput silent;
  build_into(silent, 5, {});
  settle_layout_reads(read_refresh_records(*rt), silent,
                      [](CommitOutput&) { FAIL() << "nothing was read"; });
  EXPECT_TRUE(rt->layout_read.layout_reads.answers.empty())
      << "a build without reads empties the table";
}

}  // namespace
}  // namespace tarn
