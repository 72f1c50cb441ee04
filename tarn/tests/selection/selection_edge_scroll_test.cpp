/*
 * Tests the scrolling that starts when a held selection drag comes near or passes the edge of a
 * scrolling pane. The scene is one pane with a text much taller than itself, and EdgePaneRun
 * leaves a press held on its second row. The first tests ask for the scroll request or apply
 * effects directly through the records taken from the runtime. The last lets whole frames run, so
 * that request, scrolling and selection work together.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/selection_edge_scroll.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/selection/selection_lines.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

// The pane's top and bottom in window points. The scene and the test positions both use them, so
// moving the pane moves the cases with it.
constexpr float kEdgePaneTop = 50.0f;
constexpr float kEdgePaneBottom = 150.0f;

std::string edge_pane_rows() {
  std::string rows;
  // The last row gets no newline, which makes the text 60 lines and not 61 with an empty one at
  // the end.
  for (int i = 1; i <= 60; ++i)
    rows += "row " + std::to_string(i) + (i < 60 ? "\n" : "");
  return rows;
}

El edge_pane_scene() {
  // The text must not shrink to fit the column: at its full height it overflows the 100 point
  // pane, and that overflow is what there is to scroll.
  return El{}.key("root").child(El{}.key("pane")
                                    .absolute_at(10, kEdgePaneTop)
                                    .width(Dimension::points(200))
                                    .height(Dimension::points(kEdgePaneBottom - kEdgePaneTop))
                                    .column()
                                    .scroll_vertical()
                                    .clip()
                                    .child(el::text(edge_pane_rows())
                                               .key("rows")
                                               .selectable()
                                               .width(Dimension::points(180))
                                               .flex_shrink(0.0f)));
}

// The pane laid out, with a press held on row 2 of its text.
struct EdgePaneRun {
  // Ends with the press still held, which the edge scroll needs. A test that wants no gesture has
  // to release it first.
  EdgePaneRun() {
    ::testing::use_private_font_folder();
    hooks.on_view = [] { return edge_pane_scene(); };
    run.emplace(hooks, testing::SceneSize{400, 400, 1.0f});
    (void)run->settle();
    host_pointer_press(rt(), Point{12, test::text_line_middle(rt(), "rows", 2)}, 1.0);
    (void)run->frame();
  }
  Runtime& rt() { return run->runtime(); }
  // Looks the state up on each call, so a reading after a frame is current. The pane must already
  // have a scroll state, since the result of find is dereferenced unchecked.
  ScrollState& pane() {
    for (const RetainedNode& node : rt().tree.nodes)
      if (node.key == "pane") return *rt().scroll.states.find(node.node_id);
    throw std::logic_error("no pane");
  }

  int app = 0;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  std::optional<testing::SceneRun> run;
};

// 80 points a second from 1 point inside the band's edge, 10 more per
// point further out, 4000 at most; nothing away from the edges; upwards
// the room is the offset.
TEST(SelectionEdgeScroll, TheSpeedGrowsWithTheDistancePastTheEdge) {
  struct Case {
    const char* name;
    float y;
    bool found;
    float speed;
  };
  const Case cases[] = {
      {"1 point inside the bottom edge", kEdgePaneBottom - 1, true, 80},
      {"100 points below the band", kEdgePaneBottom + 100, true, 1010},
      {"500 points below", kEdgePaneBottom + 500, true, 4000},
      {"the band's middle", (kEdgePaneTop + kEdgePaneBottom) / 2, false, 0},
      {"1 point inside the top edge", kEdgePaneTop + 1, true, -80},
  };
  EdgePaneRun r;
  // Without overflow the room would be 0 in both directions, and the checks below could not tell
  // them apart.
  ASSERT_GT(r.pane().y_max, 0.0);
  for (const Case& c : cases) {
    const EdgeScrollRequest q =
        selection_edge_scroll(edge_band_records_of(edge_scroll_records(r.rt())), c.y);
    EXPECT_EQ(q.found, c.found) << c.name;
    // Speed and room are compared only for a request that was found.
    if (!c.found) continue;
    EXPECT_FLOAT_EQ(q.speed, c.speed) << c.name;
    // The pane still stands at offset 0, so downwards the room is the whole y_max and upwards it
    // is 0. The case at the top edge shows that a request is made even with no room left.
    EXPECT_DOUBLE_EQ(q.room, c.speed > 0 ? r.pane().y_max : 0.0) << c.name;
  }
}

// Without a press held there is nothing to scroll for.
TEST(SelectionEdgeScroll, NoHeldPressAsksForNothing) {
  EdgePaneRun r;
  host_pointer_release(r.rt(), Point{12, 60}, 1.1);
  // The position 20 points below the pane would ask for scrolling during a drag, so the release is
  // what makes the difference.
  EXPECT_FALSE(
      selection_edge_scroll(edge_band_records_of(edge_scroll_records(r.rt())), kEdgePaneBottom + 20)
          .found);
}

// A step moves the offset within its range; two wakes at one time leave
// one deadline.
TEST(SelectionEdgeScroll, EffectsScrollWithinTheRangeAndWakeOnce) {
  EdgePaneRun r;
  const std::uint64_t id = [&] {
    for (const RetainedNode& node : r.rt().tree.nodes)
      if (node.key == "pane") return node.node_id;
    return std::uint64_t{0};
  }();
  const EdgeScrollCx in = edge_scroll_records(r.rt());
  edge_scroll_effects_apply(in, {edge_scroll::ScrollBy{id, 30.0}});
  EXPECT_DOUBLE_EQ(r.pane().y, 30.0);
  // A step far beyond the text stops at y_max.
  edge_scroll_effects_apply(in, {edge_scroll::ScrollBy{id, 1e6}});
  EXPECT_DOUBLE_EQ(r.pane().y, r.pane().y_max);
  // Taken as a difference, because the scene may already have deadlines of its own.
  const std::size_t before = in.deadlines.size();
  edge_scroll_effects_apply(in, {edge_scroll::WakeAt{90.0}, edge_scroll::WakeAt{90.0}});
  EXPECT_EQ(in.deadlines.size(), before + 1);
}

// Held below the pane, frame after frame the pane scrolls and the
// selection's focus follows into the rows that come into view.
TEST(SelectionEdgeScroll, AHeldDragScrollsFrameAfterFrameAndTheSelectionGrows) {
  EdgePaneRun r;
  host_pointer_move(r.rt(), Point{40, kEdgePaneBottom + 20}, 1.05, nullptr);
  // Read after the move, so the growth checked later comes from the frames and not from the move
  // itself.
  const std::uint64_t focus_before = selection_range(r.rt().selection)->focus_offset;
  // The pointer sends nothing during these frames; the held position alone keeps the pane
  // scrolling.
  for (int i = 0; i < 30; ++i)
    (void)r.run->frame();
  EXPECT_GT(r.pane().y, 20.0);
  EXPECT_GT(selection_range(r.rt().selection)->focus_offset, focus_before);
  host_pointer_release(r.rt(), Point{40, kEdgePaneBottom + 20}, 2.0);
  (void)r.run->frame();
  // Taken one frame after the release; the ten frames that follow must leave the offset exactly
  // there.
  const double settled = r.pane().y;
  for (int i = 0; i < 10; ++i)
    (void)r.run->frame();
  EXPECT_DOUBLE_EQ(r.pane().y, settled) << "the release ends the scrolling";
}

}  // namespace
}  // namespace tarn
