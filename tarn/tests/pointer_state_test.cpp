#include <gtest/gtest.h>

#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::handlers_of;
using test::make_runtime;

struct PointerApp {};

SharedStateFn<void(bool, HandlerCx&)> hover_handler() {
  return shared_typed_handler<void(bool, HandlerCx&)>([](PointerApp&, bool, HandlerCx&) {});
}

PressTrackerInput press(double time, float x, float y, double interval = 0.5) {
  return PressTrackerInput{PressInput::Press, false, time, Point{x, y}, interval};
}

std::vector<std::pair<std::string, bool>> hover_changes(const std::vector<QueuedInput>& queue) {
  std::vector<std::pair<std::string, bool>> changes;
  for (const QueuedInput& q : queue) {
    const auto& change = std::get<input::HoverChange>(q.event);
    changes.emplace_back(change.path, change.hovered);
  }
  return changes;
}

TEST(PressTracker, PairsNeedTheIntervalAndFourPixels) {
  struct Case {
    const char* name;
    std::vector<PressTrackerInput> presses;
    std::vector<PressTrackerResult> results;
  };
  using R = PressTrackerResult;
  const Case cases[] = {
      {"a pair, then a third press starts again",
       {press(1.0, 10, 10), press(1.3, 13, 10), press(1.5, 13, 10)},
       {R::Single, R::Multi, R::Single}},
      {"five pixels on one axis never pair",
       {press(1.0, 10, 10), press(1.01, 10, 15), press(1.02, 15, 15)},
       {R::Single, R::Single, R::Single}},
      {"exactly four pixels and the interval pair",
       {press(1.0, 10, 10), press(1.5, 14, 6)},
       {R::Single, R::Multi}},
      {"past the interval",
       {press(1.0, 10, 10), press(1.6, 10, 10), press(1.7, 10, 10)},
       {R::Single, R::Single, R::Multi}},
  };
  for (const Case& c : cases) {
    PressTracker tracker;
    std::vector<R> results;
    std::vector<std::uint8_t> multi;
    for (const PressTrackerInput& input : c.presses) {
      results.push_back(pointer_button_update(tracker, input));
      multi.push_back(tracker.multi_press);
    }
    EXPECT_EQ(results, c.results) << c.name;
    for (std::size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(multi[i], results[i] == R::Multi ? 1 : 0) << c.name << " press " << i;
    }
  }
}

TEST(PressTracker, TableOfInputs) {
  struct Case {
    std::uint64_t mode_before;
    PressInput kind;
    bool flag;
    double time;  // the recorded press is at 1.0, (10, 10)
    std::uint64_t mode_after;
    PressTrackerResult result;
    bool stored;
  };
  using K = PressInput;
  using R = PressTrackerResult;
  const Case cases[] = {
      {0, K::Press, false, 2.0, 1, R::Single, true},
      {2, K::Press, false, 2.0, 3, R::Single, true},
      {1, K::Press, false, 1.2, 0, R::Multi, true},
      {3, K::Press, false, 1.2, 2, R::Multi, true},
      {3, K::Press, false, 2.0, 3, R::Single, true},
      {1, K::CaptionPress, false, 1.2, 1, R::Nothing, false},
      {0, K::CaptionPress, true, 2.0, 1, R::Nothing, true},
      {2, K::CaptionPress, true, 2.0, 3, R::Nothing, true},
      {3, K::CaptionPress, true, 1.2, 2, R::Multi, true},
      {1, K::CaptionPress, true, 2.0, 1, R::Nothing, true},
      {3, K::SecondaryPress, true, 2.0, 1, R::Nothing, false},
      {1, K::SecondaryPress, false, 2.0, 3, R::Nothing, false},
      {2, K::SecondaryRelease, true, 2.0, 2, R::Nothing, false},
      {1, K::SecondaryRelease, false, 2.0, 3, R::Nothing, false},
      {0, K::SecondaryRelease, true, 2.0, 2, R::SecondCleared, false},
      {1, K::Cancel, false, 2.0, 2, R::Nothing, false},
  };
  for (const Case& c : cases) {
    PressTracker tracker;
    tracker.mode = c.mode_before;
    tracker.last_time = 1.0;
    tracker.last_position = Point{10, 10};
    const PressTrackerResult result =
        pointer_button_update(tracker, PressTrackerInput{c.kind, c.flag, c.time, {11, 11}, 0.5});
    const std::string name = std::to_string(static_cast<int>(c.kind)) + " from mode " +
                             std::to_string(c.mode_before) + (c.flag ? ", flag" : "");
    EXPECT_EQ(result, c.result) << name;
    EXPECT_EQ(tracker.mode, c.mode_after) << name;
    EXPECT_EQ(tracker.last_time, c.stored ? c.time : 1.0) << name;
    EXPECT_EQ(tracker.second_result, c.result == R::SecondCleared ? 0 : 1) << name;
  }
}

TEST(Redelivery, TakenOnlyWhenDueAndByItsTicket) {
  PointerState state;
  const CaptureAnswer stored = capture_take(state.redelivery, capture::Store{"root/item", 0.5});
  EXPECT_EQ(stored.due, 0.5);
  EXPECT_FALSE(stored.taken);

  EXPECT_FALSE(
      capture_take(state.redelivery, capture::Take{state.redelivery.ticket + 1, 1.0}).taken)
      << "a stale ticket leaves the slot";
  EXPECT_EQ(state.redelivery.path, "root/item");
  EXPECT_FALSE(redelivery_due(state, 0.4989));
  EXPECT_EQ(redelivery_due(state, 0.5 - 0.9e-6), "root/item");
  EXPECT_FALSE(state.redelivery.path);
  EXPECT_FALSE(redelivery_due(state, 10.0));

  // Only the latest request survives, under a new ticket.
  capture_take(state.redelivery, capture::Store{"a", 1.0});
  const std::uint32_t first = state.redelivery.ticket;
  capture_take(state.redelivery, capture::Store{"b", 2.0});
  EXPECT_FALSE(capture_take(state.redelivery, capture::Take{first, 5.0}).taken);
  EXPECT_EQ(redelivery_due(state, 5.0), "b");

  capture_take(state.redelivery, capture::Store{"c", 1.0});
  capture_take(state.redelivery, capture::Clear{});
  EXPECT_FALSE(redelivery_due(state, 5.0));
}

TEST(HoverDelayTable, TickFiresWithinAMicrosecondAndCancelEndsShownHovers) {
  PointerState state;
  std::vector<QueuedInput> queue;
  EXPECT_TRUE(
      hover_delay_apply(state, "a", hover_delay::Update{true, true, 0.5f, 0.0f, 1.0}, queue));
  EXPECT_FALSE(
      hover_delay_apply(state, "b", hover_delay::Update{true, true, 0.0f, 0.0f, 1.0}, queue));
  EXPECT_EQ(hover_changes(queue), (std::vector<std::pair<std::string, bool>>{{"b", true}}));
  queue.clear();

  hover_delay_tick(state, 1.4999, queue);
  EXPECT_TRUE(queue.empty());
  // The entry is due 0.5 µs after the frame time; the frame passes its time
  // plus 1e-6 s.
  hover_delay_tick(state, 1.4999995 + 1e-6, queue);
  EXPECT_EQ(hover_changes(queue), (std::vector<std::pair<std::string, bool>>{{"a", true}}));
  queue.clear();

  EXPECT_TRUE(
      hover_delay_apply(state, "c", hover_delay::Update{true, true, 2.0f, 0.0f, 1.0}, queue));
  hover_delay_cancel_all(state, queue);
  EXPECT_TRUE(state.hover_delays.empty());
  EXPECT_EQ(hover_changes(queue),
            (std::vector<std::pair<std::string, bool>>{{"b", false}, {"a", false}}))
      << "the pending entry leaves without a hover end";
}

TEST(HoverRelease, OnlyAHoveredNodeKeepsOneHoverOffCall) {
  auto rt = make_runtime();
  const auto root = add_node(*rt, std::nullopt, "root");
  const auto plain = add_node(*rt, root, "plain");
  const auto delayed = add_node(*rt, root, "delayed");
  const auto silent = add_node(*rt, root, "silent");
  handlers_of(*rt, plain).on_hover_change = hover_handler();
  Handlers& d = handlers_of(*rt, delayed);
  d.on_hover_change = hover_handler();
  d.hover_delays[0] = 0.2f;

  PointerState& state = rt->pointer.state;
  state.hovered_paths = {"root/plain", "root/silent"};
  std::vector<QueuedInput> queue;
  hover_delay_apply(state, "root/delayed", hover_delay::Update{true, true, 0.2f, 0.0f, 0.0}, queue);

  EXPECT_FALSE(hover_release_node(state, rt->tree.nodes[silent])) << "no handler";
  EXPECT_TRUE(state.hovered_paths == std::vector<std::string>{"root/plain"});
  EXPECT_FALSE(hover_release_node(state, rt->tree.nodes[delayed])) << "still pending, never shown";
  EXPECT_TRUE(state.hover_delays.empty());
  EXPECT_TRUE(hover_release_node(state, rt->tree.nodes[plain]));
  EXPECT_FALSE(hover_release_node(state, rt->tree.nodes[plain])) << "one call per departure";
  ASSERT_EQ(state.hover_off.size(), 1u);
  EXPECT_EQ(state.hover_off[0].path, "root/plain");

  // A delayed element that was shown counts by its delay entry alone.
  hover_delay_apply(state, "root/delayed", hover_delay::Update{true, true, 0.2f, 0.0f, 0.0}, queue);
  hover_delay_tick(state, 1.0, queue);
  EXPECT_TRUE(hover_release_node(state, rt->tree.nodes[delayed]));

  pointer_state_reset(state);
  EXPECT_TRUE(state.hover_off.empty());
}

TEST(PressCapture, AContainerTakesPressesOfElementsThatDoNotDrag) {
  auto rt = make_runtime();
  const auto root = add_node(*rt, std::nullopt, "root");
  const auto list = add_node(*rt, root, "list");
  const auto row = add_node(*rt, list, "row");
  const auto slider = add_node(*rt, list, "slider");
  handlers_of(*rt, slider).on_drag = shared_typed_handler<void(DragRecord&, HandlerCx&)>(
      [](PointerApp&, DragRecord&, HandlerCx&) {});
  const std::uint64_t list_id = rt->tree.nodes[list].node_id;

  const auto yielded = [&](std::uint32_t pressed, std::uint64_t capturing) {
    PointerState state;
    PressRecord record;
    record.path = rt->tree.nodes[pressed].path;
    box_pointer_event(state.press, std::move(record));
    press_yield_to_capture(state, rt->tree.nodes, capturing);
    const PressRecord& held = std::get<PressRecord>(state.press);
    return held.tracking == PressTracking::NotTracked && held.owns_drag == 0;
  };
  EXPECT_TRUE(yielded(row, list_id));
  EXPECT_FALSE(yielded(slider, list_id)) << "it drags itself";
  EXPECT_FALSE(yielded(list, list_id)) << "the container is not its own ancestor";
  EXPECT_FALSE(yielded(row, rt->tree.nodes[slider].node_id)) << "not an ancestor";
}

TEST(FileDrops, HeldOncePerFrameWhenFilesArrive) {
  const auto events = [] {
    std::vector<QueuedInput> list;
    list.push_back(QueuedInput{input::Hover{"a"}, std::nullopt, false});
    list.push_back(QueuedInput{input::FileDrop{input::FileDropKind::Drop, {"/tmp/x"}, std::nullopt},
                               std::nullopt, false});
    list.push_back(QueuedInput{input::Hover{"b"}, std::nullopt, false});
    list.push_back(QueuedInput{input::FileDrop{input::FileDropKind::Leave, {}, std::nullopt},
                               std::nullopt, false});
    return list;
  };
  PointerState state;
  std::vector<QueuedInput> now = hold_file_drop_events(state, events(), true);
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(std::get<input::Hover>(now[1].event).path, "b");
  ASSERT_EQ(state.held_drops.size(), 2u);
  EXPECT_EQ(std::get<input::FileDrop>(state.held_drops[1].event).sub_kind,
            input::FileDropKind::Leave);

  EXPECT_EQ(hold_file_drop_events(state, events(), false).size(), 4u);
  state.skip_drop_hold = 1;
  EXPECT_EQ(hold_file_drop_events(state, events(), true).size(), 4u);
  EXPECT_EQ(state.skip_drop_hold, 0);

  std::vector<QueuedInput> leave_only;
  leave_only.push_back(QueuedInput{input::FileDrop{input::FileDropKind::Leave, {}, std::nullopt},
                                   std::nullopt, false});
  EXPECT_EQ(hold_file_drop_events(state, std::move(leave_only), true).size(), 1u)
      << "a leave alone is not set aside";
  EXPECT_EQ(state.held_drops.size(), 2u);
}

TEST(DelayControllerWait, WaitsAndChanges) {
  DelayController controller;
  DelayedShow records;
  const DelayTarget tip{"tip", std::nullopt};
  const auto step = [&](DelayInputKind kind, double now, bool show = true) {
    return delay_controller_wait(controller, records, DelayInput{kind, tip, now}, 0.5, 0.3, now,
                                 show);
  };
  EXPECT_EQ(step(DelayInputKind::Enter, 10.0), std::chrono::nanoseconds(500'000'000));
  EXPECT_FALSE(records.last_change) << "a wait changes nothing";

  EXPECT_FALSE(step(DelayInputKind::Enter, 10.6)) << "the same target: no new wait";
  ASSERT_EQ(controller.state(), DelayState::Active);

  records.pending = DelayTarget{"next", 7};
  records.pending_text = "Next";
  EXPECT_FALSE(step(DelayInputKind::Clear, 20.0));
  EXPECT_EQ(records.last_change, 20.0);
  EXPECT_EQ(records.current, (DelayTarget{"next", 7}));
  EXPECT_FALSE(records.pending);
  EXPECT_FALSE(records.pending_text);

  // Warm until 20.3: a change at once, which without the flag drops the
  // pending record and keeps the shown one.
  records.pending = DelayTarget{"other", std::nullopt};
  EXPECT_FALSE(step(DelayInputKind::Show, 20.1, false));
  step(DelayInputKind::Clear, 20.15, false);
  EXPECT_EQ(records.last_change, 20.15);
  EXPECT_EQ(records.current, (DelayTarget{"next", 7}));
  EXPECT_FALSE(records.pending);
}

TEST(DelayControllerWait, AWaitAlreadyDueIsZero) {
  DelayController controller;
  DelayedShow records;
  const DelayInput enter{DelayInputKind::Enter, DelayTarget{"tip", std::nullopt}, 1.0};
  EXPECT_EQ(delay_controller_wait(controller, records, enter, 0.5, 0.0, 3.0, true),
            std::chrono::nanoseconds(0));
}

}  // namespace
}  // namespace tarn
