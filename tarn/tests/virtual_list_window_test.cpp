/*
 * Drives virtual lists through a runtime: scroll state goes in, and out come the answers whether a
 * list needs other rows and the visible-range events put in the input queue. The fixture makes a
 * scroll viewport with a list inside, registers their paths and measures the list once. Tests then
 * change the scroll state directly and ask again, calling build() when the window should catch up.
 * The queue is not drained between steps, which is how replacing a queued event shows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/el/virtual_stack.h"
#include "tarn/runtime/frame/scroll_records.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/list_scroll.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::handlers_of;
using test::make_runtime;

// The state type the typed handler is declared with; the handler reads nothing from it.
struct Unused {};

constexpr float kViewport = 400.0f;
constexpr float kPitch = 24.0f;  // row 20 and gap 4

El column_of(std::uint64_t count) {
  El e = El{}.gap(0, 4.0f).virtualize().growth(GrowthSpec{});
  e.style.flex_bits = 1;  // column
  return std::move(e).virtual_rows(
      count, [](std::uint64_t) { return El{}; },
      [](std::uint64_t i) { return "row-" + std::to_string(i); }, false);
}

// A window with a scroll viewport "scroll" around a virtual stack
// "scroll/list", registered and built as the commit would.
struct ListWindow {
  explicit ListWindow(std::uint64_t rows = 10000) : rt(make_runtime()), rows(rows) {
    viewport = add_node(*rt, std::nullopt, "scroll");
    list = add_node(*rt, viewport, "list");
    // Lists and the viewport are named by path while scroll state is keyed by node id, so both
    // paths must resolve before the list's offset can be found.
    for (std::uint32_t i : {viewport, list})
      rt->tree.path_ids.try_emplace(rt->tree.nodes[i].path, rt->tree.nodes[i].node_id);
    // Ranges are reported for nodes that carry this handler; ExitingOrUnregisteredListsGetNothing
    // takes it away to show that.
    handlers_of(*rt, list).on_visible_range =
        shared_typed_handler<bool(std::uint64_t, std::uint64_t)>(
            [](Unused&, std::uint64_t, std::uint64_t) { return true; });
    build();
  }

  ScrollState& scroll() { return rt->scroll.states.state(rt->tree.nodes[viewport].node_id); }

  // Builds the window of rows for the viewport's current offset.
  void build() {
    ScrollContext context{.viewport_path = "scroll", .extent = kViewport};
    // Until a test touches scroll(), there is no state and the context keeps its default offset
    // and follow flag.
    if (const ScrollState* s = rt->scroll.states.find(rt->tree.nodes[viewport].node_id)) {
      context.offset = static_cast<float>(s->y);
      context.follows_end = s->follow_mode == FollowMode::FollowsEnd;
    }
    VirtualList& l = rt->lists.list_for("scroll/list", "scroll");
    // The context is local, so an offset that measuring corrects is not written back to the scroll
    // state.
    measure_virtual_stack({column_of(rows), "scroll/list", 20.0f, &context, {.generation = 1}}, l,
                          rt->lists.pinned_rows_outside());
  }

  VirtualList& vlist() { return *rt->lists.find("scroll/list"); }

  // Copies the ranges out and leaves the queue as it is, so later reports still meet the earlier
  // event.
  std::vector<input::VisibleRange> queued_ranges() const {
    std::vector<input::VisibleRange> out;
    for (const QueuedInput& q : rt->input.input_queue)
      if (const auto* r = std::get_if<input::VisibleRange>(&q.event)) out.push_back(*r);
    return out;
  }

  std::unique_ptr<Runtime> rt;
  std::uint64_t rows;
  // Indices into rt->tree.nodes, not node ids; scroll and presence lookups go through the node's
  // node_id.
  std::uint32_t viewport = 0, list = 0;
};

TEST(ListWindows, ScrolledOffsetsAskForRowsNearTheEdgesAndReportEachRangeOnce) {
  ListWindow w;
  EXPECT_FALSE(any_list_needs_rows(scroll_records(*w.rt), w.rt->lists))
      << "the built window covers the top";
  EXPECT_TRUE(report_list_ranges(*w.rt));
  // 400 / 24 is 16.7, so row 16 shows in part and the range ends at 17. The built window is
  // larger, three viewports or 50 rows.
  ASSERT_EQ(w.queued_ranges().size(), 1u);
  EXPECT_EQ(w.queued_ranges()[0].first, 0u);
  EXPECT_EQ(w.queued_ranges()[0].end, 17u);
  EXPECT_FALSE(report_list_ranges(*w.rt)) << "an unchanged range queues nothing";

  struct Step {
    double offset;
    bool needs_rows;
    std::uint64_t first;
  };
  // At 40 rows the viewport ends at 1360, past the roughly 1248 that the window built for offset
  // 48 reaches. In the last step the content is 10000 * 24 - 4 = 239996 high, so the offset is
  // held at 239596, which lies in row 9983.
  const std::vector<Step> steps = {
      {kPitch * 2.0, false, 2},       // inside the built window
      {kPitch * 40.0, true, 40},      // near its bottom edge
      {kPitch * 9990.0, true, 9983},  // far below, clamped to the end
  };
  for (const Step& s : steps) {
    w.scroll().y = s.offset;
    EXPECT_EQ(any_list_needs_rows(scroll_records(*w.rt), w.rt->lists), s.needs_rows) << s.offset;
    EXPECT_TRUE(report_list_ranges(*w.rt)) << s.offset;
    ASSERT_EQ(w.queued_ranges().size(), 1u) << "the newer range replaced the queued one";
    EXPECT_EQ(w.queued_ranges()[0].first, s.first) << s.offset;
    // Reporting and building are separate: the range is queued from the scroll offset alone, and
    // only this call moves the window.
    w.build();
    EXPECT_FALSE(any_list_needs_rows(scroll_records(*w.rt), w.rt->lists))
        << "the rebuilt window covers " << s.offset;
    EXPECT_FALSE(report_list_ranges(*w.rt));
  }
}

TEST(ListWindows, ScrollUnderARowQueuesNothingAndCrossingOneReplacesTheQueuedEvent) {
  ListWindow w;
  report_list_ranges(*w.rt);
  // The viewport covers 5 to 405; row 0 ends at 20 and row 17 starts at 408, so the range is still
  // 0 to 17.
  w.scroll().y = 5.0;  // row 0 still shows, row 17 not yet
  EXPECT_FALSE(report_list_ranges(*w.rt));
  // Offset 25 is past row 0 and its gap, and 49 is past row 1, so both reports change the range.
  // The second takes the place of the first in the queue.
  w.scroll().y = kPitch + 1.0;
  EXPECT_TRUE(report_list_ranges(*w.rt));
  w.scroll().y = 2 * kPitch + 1.0;
  EXPECT_TRUE(report_list_ranges(*w.rt));
  ASSERT_EQ(w.queued_ranges().size(), 1u);
  EXPECT_EQ(w.queued_ranges()[0].first, 2u);
  EXPECT_EQ(w.rt->input.input_queue.size(), 1u);
}

TEST(ListWindows, OffsetsAndPinning) {
  ListWindow w(100);
  Runtime& rt = *w.rt;
  EXPECT_EQ(list_scroll_offset(rt.tree, rt.scroll.states, w.vlist(), "scroll/list").offset, 0.0f);
  EXPECT_FALSE(list_scroll_offset(rt.tree, rt.scroll.states, w.vlist(), "scroll/list").pinned)
      << "no scroll state";

  w.scroll().y = 120.0;
  EXPECT_EQ(list_scroll_offset(rt.tree, rt.scroll.states, w.vlist(), "scroll/list").offset, 120.0f);
  EXPECT_FALSE(list_scroll_offset(rt.tree, rt.scroll.states, w.vlist(), "scroll/list").pinned);

  // The offset stays at 120, so the follow mode alone makes the list pinned and in need of rows.
  w.scroll().follow_mode = FollowMode::FollowsEnd;
  EXPECT_TRUE(list_scroll_offset(rt.tree, rt.scroll.states, w.vlist(), "scroll/list").pinned);
  EXPECT_TRUE(list_needs_rows(scroll_records(rt), "scroll/list", w.vlist()))
      << "pinned lists build every row";

  // Without the path entries the scroll state can't be reached from the list's path, so the list
  // counts as unpinned even though the state still follows the end.
  rt.tree.path_ids.clear();
  EXPECT_FALSE(list_scroll_offset(rt.tree, rt.scroll.states, w.vlist(), "scroll/list").pinned);
  EXPECT_FALSE(list_needs_rows(scroll_records(rt), "scroll/list", w.vlist()));
}

TEST(ListWindows, ExitingOrUnregisteredListsGetNothing) {
  ListWindow w(100);
  // Following the end would make this list ask for rows, as OffsetsAndPinning shows, so the
  // refusals below come from the exiting state.
  w.scroll().follow_mode = FollowMode::FollowsEnd;
  w.rt->motion.presence[w.rt->tree.nodes[w.list].node_id] = PresenceState::Exiting;
  EXPECT_FALSE(list_needs_rows(scroll_records(*w.rt), "scroll/list", w.vlist()));
  EXPECT_FALSE(any_list_needs_rows(scroll_records(*w.rt), w.rt->lists));
  EXPECT_FALSE(report_list_ranges(*w.rt));

  ListWindow plain(100);
  // The handler moves to a sibling that was never measured as a list, and the real list loses its
  // own. A report needs both the handler and the list, so neither node queues anything.
  const std::uint32_t other = add_node(*plain.rt, plain.viewport, "other");
  handlers_of(*plain.rt, other).on_visible_range =
      handlers_of(*plain.rt, plain.list).on_visible_range;
  handlers_of(*plain.rt, plain.list).on_visible_range.reset();
  EXPECT_FALSE(report_list_ranges(*plain.rt)) << "an element that is no list";
  EXPECT_TRUE(plain.queued_ranges().empty());
}

}  // namespace
}  // namespace tarn
