/*
 * Checks small collector functions on hand-made records, then drives a whole runtime through
 * commits, host activation and measuring. Most views here are lambdas over a test's local
 * variables: the test changes a variable and commits again, and the same view gives a different
 * tree. Each later expectation rests on the state the earlier steps left in the runtime, so the
 * order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-core/instance.h"
#include "tarn-core/live.h"
#include "tarn/el/el.h"
#include "tarn/memo/key_hash.h"
#include "tarn/runtime/commit/sibling_keys.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/paint/record_kinds.h"
#include "tarn/runtime/paint/tracks.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/bottom_order.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::commit;
using test::FnView;
using test::make_runtime;

El hook_box(std::string key, float w, float h) {
  return El{}.key(std::move(key)).width(Dimension::points(w)).height(Dimension::points(h));
}

// Sets the cell alone and leaves the other members empty or zero, so what the commit registers in
// these tests depends on the cell only.
LiveBinding binding(const LiveRect& cell) {
  return LiveBinding{cell, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, nullptr};
}

TEST(Collectors, RecordValuesByKind) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Whole numbers from 0 to 13 come back as themselves, with -0.0 as 0. Fractions, a negative, 14
  // itself and NaN all share the result 14.
  const std::vector<float> kinds = {0.0f, -0.0f, 7.0f, 1.0f, 13.0f, 0.5f, 13.5f, -1.0f, 14.0f, nan};
  std::vector<Instance> records(kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i)
    records[i].params.y = kinds[i];
  EXPECT_EQ(classify_record_values(records),
            (std::vector<std::uint8_t>{0, 0, 7, 1, 13, 14, 14, 14, 14, 14}));
}

TEST(Collectors, OrderByBottomIsTotal) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> distance = {3.0, nan, -0.0, 0.0, -5.0, nan, 1.0};
  std::vector<std::uint32_t> order = {0, 1, 2, 3, 4, 5, 6};
  // Sorting needs a consistent order. A plain less-than would call NaN equal to every number,
  // which breaks that, so the comparison has to give NaN a place of its own.
  std::ranges::sort(
      order, [&](std::uint32_t a, std::uint32_t b) { return order_by_bottom(distance, a, b); });
  // Indexes, not distances: -5 is at 4, -0.0 at 2, 0.0 at 3, 1 at 6, 3 at 0, and the two NaNs come
  // last.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{4, 2, 3, 6, 0, 1, 5}));
  EXPECT_FALSE(order_by_bottom(distance, 1, 5));
  EXPECT_TRUE(order_by_bottom(distance, 2, 3)) << "-0.0 before +0.0";
}

TEST(Collectors, NodeTracksFindEachIdInThePreviousList) {
  std::vector<RetainedNode> previous(4);
  for (std::size_t i = 0; i < previous.size(); ++i)
    previous[i].node_id = 10 + i;
  // The ids 10 to 13 stand at 0 to 3 in the previous list. 99 is not there, and 10 lies before the
  // places found for 11 and 12, so a cursor that only moved forward would miss it.
  std::vector<RetainedNode> run(4);
  for (std::size_t i = 0; i < run.size(); ++i)
    run[i].node_id = std::vector<std::uint64_t>{11, 12, 99, 10}[i];
  IdCursor cursor;
  EXPECT_EQ(collect_node_tracks(run, previous, cursor),
            (std::vector<std::optional<std::size_t>>{1, 2, std::nullopt, 0}));
}

TEST(Collectors, KeyHashesOfKeyedChildrenInOrder) {
  El parent = El{}.child(El{}.key("a")).child(El{}).child(El{}.key("b"));
  // The 7 already in the list must survive: hashes are appended, and the child without a key adds
  // nothing, not even a gap.
  std::vector<std::uint64_t> hashes = {7};
  key_hashes_of_children(parent, hashes);
  EXPECT_EQ(hashes, (std::vector<std::uint64_t>{7, key_hash("a"), key_hash("b")}));
}

TEST(CommitLiveBindings, OneRegistrationPerValueDroppedWithItsLastNode) {
  auto rt = make_runtime(400, 300);
  const LiveRect shared = LiveRect::make(0, 0, 10, 10);
  const LiveRect own = LiveRect::make(0, 0, 20, 20);
  int users = 2;
  bool with_own = true;
  FnView view([&] {
    El root = hook_box("root", 400, 300);
    for (int i = 0; i < users; ++i)
      root = std::move(root).child(
          hook_box("user" + std::to_string(i), 10, 10).upsert_channel_entry(binding(shared)));
    if (with_own)
      root = std::move(root).child(hook_box("own", 10, 10).upsert_channel_entry(binding(own)));
    return root;
  });
  commit(*rt, view);
  // Three nodes are bound but to two values, as both users share one cell.
  ASSERT_EQ(rt->wake.live_registrations.size(), 2u);
  EXPECT_TRUE(rt->wake.live_latch.binding_count != 0);

  // One user of the shared cell and the only user of the other go in the same commit, so one
  // registration must stay while the other is dropped.
  users = 1;
  with_own = false;
  commit(*rt, view);
  ASSERT_EQ(rt->wake.live_registrations.size(), 1u) << "the shared value still has a node";
  EXPECT_EQ(rt->wake.live_registrations.front()->cell_id, shared.id());

  users = 0;
  commit(*rt, view);
  EXPECT_TRUE(rt->wake.live_registrations.empty());
  EXPECT_FALSE(rt->wake.live_latch.binding_count != 0);
}

TEST(CommitLiveBindings, AttachingAWindowRegistersAgainForItsHandle) {
  auto rt = make_runtime(400, 300);
  const LiveRect cell = LiveRect::make(0, 0, 10, 10);
  FnView view([&] { return hook_box("root", 400, 300).upsert_channel_entry(binding(cell)); });
  commit(*rt, view);
  ASSERT_EQ(rt->wake.live_registrations.size(), 1u);
  // Holding the old registration keeps it readable after the runtime has replaced it.
  const std::shared_ptr<LiveDependent> before = rt->wake.live_registrations.front();
  int wakes = 0;
  rt->attach_window_handle([&] { ++wakes; });
  ASSERT_EQ(rt->wake.live_registrations.size(), 1u);
  EXPECT_EQ(before->active.load(), 0) << "the old window's registration is let go";
  EXPECT_EQ(rt->wake.live_registrations.front()->target.lock(), rt->wake.slot.target);
}

TEST(HostHook, ActivationStates) {
  struct Step {
    bool active;
    std::uint8_t state;
    std::uint8_t variant;
    bool closed;
    // The running total of focus calls after the step, so a repeated step shows the same number
    // again.
    int calls;
  };
  auto rt = make_runtime();
  int state = 0;
  auto hooks = testing::ScriptedHooks::of(state);
  // The handler may be empty but must be there: without one no focus call is recorded, as the next
  // test shows.
  hooks.on_window_focus = [](bool, HandlerCx&) {};
  const std::vector<Step> steps = {
      {true, 1, 1, false, 1}, {true, 1, 1, false, 1},  // activating again changes nothing
      {false, 0, 0, true, 2}, {false, 0, 0, true, 2},  // nor does deactivating again
      {true, 1, 1, false, 3}, {false, 0, 0, true, 4},
  };
  for (const Step& s : steps) {
    rt->run_host_hook(hooks, s.active);
    EXPECT_EQ(rt->activation.state, s.state);
    EXPECT_EQ(rt->activation.variant, s.variant);
    EXPECT_EQ((rt->wake.slot.flags() & WakeTarget::kClosed) != 0, s.closed);
    EXPECT_EQ(static_cast<int>(hooks.focus_calls.size()), s.calls);
  }
  // The steps above reach only states 0 and 1, so 2 is set by hand. Going inactive and active
  // again must restore it rather than give the usual 1.
  rt->activation = {2, 2};
  rt->run_host_hook(hooks, false);
  rt->run_host_hook(hooks, true);
  EXPECT_EQ(rt->activation.state, 2) << "state 2 comes back as 2";
}

TEST(HostHook, AWakeWaitingWhileInactiveIsServedOnActivation) {
  auto rt = make_runtime();
  int state = 0;
  auto hooks = testing::ScriptedHooks::of(state);
  int wakes = 0;
  rt->wake.slot.install([&] { ++wakes; });
  rt->run_host_hook(hooks, false);
  // The flag is set after deactivation, so the single wake counted below can only come from the
  // activation that follows.
  rt->wake.slot.target->flags.fetch_or(WakeTarget::kPending);
  rt->run_host_hook(hooks, true);
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(hooks.focus_calls.empty()) << "no activation handler, no call";
  EXPECT_EQ(rt->activation.state, 1);
}

TEST(MeasureOffscreen, LeavesTheRetainedTreeAlone) {
  auto rt = make_runtime(400, 300);
  FnView view(
      [] { return hook_box("root", 100, 50).child(hook_box("child", 10, 10).focusable(true)); });
  commit(*rt, view);
  focus_set(focus_move_records(*rt), std::string(rt->tree.nodes.back().path), 1);
  // These are copies, so they still show the tree as it was before the measuring.
  const std::size_t count = rt->tree.nodes.size();
  const auto ids = rt->tree.node_ids;
  const auto keys = rt->tree.key_index;
  // The size differs from the window's 400 by 300, so a layout that leaked into the retained tree
  // would not go unnoticed by being the same.
  rt->measure_offscreen(view, 1000, 1000);
  // One call from the commit and one from the measuring, which builds the view anew.
  EXPECT_EQ(view.calls, 2);
  EXPECT_EQ(rt->tree.nodes.size(), count);
  EXPECT_EQ(rt->tree.node_ids, ids);
  EXPECT_EQ(rt->tree.key_index, keys);
  EXPECT_EQ(rt->focus_state.focus.focused_key, rt->tree.nodes.back().path);
  commit(*rt, view);
  EXPECT_EQ(rt->tree.nodes.size(), count) << "the next commit still knows its tree";
}

// A window sized to its content asks for the content's height in window
// units, whole device pixels; the retained tree stays as it was.
TEST(MeasureViewExtent, IsTheContentHeightInWholeDevicePixels) {
  struct Case {
    const char* name;
    float content;
    float zoom;
    float scale;
    float want;
  };
  // The height is content times zoom, rounded up to whole pixels at the host scale and never below
  // one unit. 100.2 at scale 1.5 is 150.3 pixels, which rounds up to 151, or about 100.67 units.
  const Case cases[] = {
      {"a fraction over rounds up to the next device pixel", 100.2f, 1.0f, 1.5f, 151.0f / 1.5f},
      {"a whole height stays", 100.0f, 1.0f, 2.0f, 100.0f},
      {"zoomed content counts at its zoom", 50.0f, 2.0f, 1.0f, 100.0f},
      {"an empty content is one unit", 0.0f, 1.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime(400, 300);
    rt->metrics.follow_size = 1;
    rt->window.content_zoom = c.zoom;
    rt->window.host_scale = c.scale;
    FnView view([&] { return hook_box("content", 100, c.content); });
    commit(*rt, view);
    const std::size_t count = rt->tree.nodes.size();
    EXPECT_FLOAT_EQ(rt->measure_view_extent(view), c.want) << c.name;
    EXPECT_EQ(rt->tree.nodes.size(), count) << c.name;
    // Building over an existing tree moves the paths out of its nodes, so a measuring that is
    // thrown away has to put them back or the next commit could not match nodes by path.
    EXPECT_FALSE(rt->tree.nodes.back().path.empty()) << c.name << ": the paths are given back";
  }
}

}  // namespace
}  // namespace tarn
