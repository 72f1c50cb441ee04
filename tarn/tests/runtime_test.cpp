/*
 * Drives Runtime objects directly, with scripted hooks in the application's place, and reads the
 * state that each call leaves behind. A handler's wishes collect in a HandlerCx, and end_handler
 * or apply_requests then moves them into window, clipboard, timer and pending state. Clocks, flags
 * and deadlines are set by hand, so the timer tests don't wait for real time. Element queries run
 * against a small painted tree, where the order of painting decides what lies on top. No runtime
 * is shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarn/app/host_record.h"
#include "tarn/runtime/elements/element_queries.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/open_url/open_url.h"
#include "tarn/runtime/paint/clear_color.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;
using test::paint;
using testing::ScriptedHooks;

// Application state that the hooks lend to callbacks as a StatesView. Query callbacks have no
// captures and reach answers through it, so the object must outlive the hooks made from it.
struct App {
  int presses = 0;
  std::vector<std::optional<ElementAnswer>> answers;
};

TEST(RuntimeMetrics, ConstructionAndRasterScale) {
  auto rt = make_runtime(800, 600, 0.5f);
  EXPECT_EQ(rt->metrics.scale_factor, 0.5f);
  // The raster scale doesn't follow the window below 1, so at a scale of 0.5 glyphs and images are
  // still rasterised at full size. At 2 the two scales agree, as the scale-change test shows.
  EXPECT_EQ(rt->motion.raster_scale, 1.0f);
  EXPECT_EQ(rt->metrics.logical_width, 800.0f);
  EXPECT_EQ(rt->window.exit_request, ExitRequest::None);
  EXPECT_EQ(rt->window.activity, WindowActivity::NotYetKnown);
  EXPECT_EQ(rt->window.accents[2].a, 0.5f);
  EXPECT_TRUE(rt->tree.nodes.empty());
  EXPECT_TRUE(rt->timers.deadlines.empty());
}

TEST(RuntimeMetrics, SameMetricsChangeNothing) {
  auto rt = make_runtime();
  // These are the values the runtime was built with. Setting them again must not ask for a layout,
  // or repeated size reports from the host would cause needless work.
  rt->set_window_metrics(800, 600, 1);
  EXPECT_EQ(rt->commit.relayout, 0);
  EXPECT_EQ(rt->commit.resize, 0);
}

TEST(RuntimeMetrics, ScaleChangeMarksRelayoutAndRasters) {
  auto rt = make_runtime();
  // Stands for work done at the old scale: two records that depend on it and one node on screen.
  // After the change the records are forgotten and the node's id is queued to be rasterised again.
  rt->paint.scale_dependent_records = {1, 2};
  rt->motion.presence[5] = PresenceState::Present;
  rt->set_window_metrics(800, 600, 2);
  EXPECT_EQ(rt->commit.relayout, 1);
  EXPECT_EQ(rt->metrics.scale_factor, 2.0f);
  EXPECT_EQ(rt->motion.raster_scale, 2.0f);
  EXPECT_TRUE(rt->paint.scale_dependent_records.empty());
  EXPECT_EQ(rt->motion.rerasterize, std::vector<std::uint64_t>{5});
}

TEST(RuntimeMetrics, LiveResizeSetsResizeOnlyOnTheFirstChange) {
  auto rt = make_runtime();
  rt->set_window_size_live(900, 600, 1);
  EXPECT_EQ(rt->commit.relayout, 1);
  EXPECT_EQ(rt->commit.resize, 1);
  // Clears the flag by hand to show that the second change doesn't raise it again, although the
  // new width is still taken over.
  rt->commit.resize = 0;
  rt->set_window_size_live(1000, 600, 1);
  EXPECT_EQ(rt->commit.resize, 0);
  EXPECT_EQ(rt->metrics.logical_width, 1000.0f);
}

TEST(RuntimeMetrics, ContentZoomDividesTheLogicalSize) {
  auto rt = make_runtime();
  // The zoom divides the logical size and multiplies the scale: 1000 by 500 at scale 1 becomes 500
  // by 250 at scale 2. The physical width stays as the host gave it.
  rt->window.content_zoom = 2.0f;
  rt->set_window_metrics(1000, 500, 1);
  EXPECT_EQ(rt->metrics.logical_width, 500.0f);
  EXPECT_EQ(rt->metrics.logical_height, 250.0f);
  EXPECT_EQ(rt->metrics.scale_factor, 2.0f);
  EXPECT_EQ(rt->window.physical_width, 1000.0f);
}

TEST(RuntimeBrackets, ChangeOnlyNeedsAFrameAndSetsDirty) {
  auto rt = make_runtime();
  App app;
  auto hooks = ScriptedHooks::of(app);
  HandlerCx cx = rt->begin_handler();
  // The context holds no request, so the frame is due only to the first flag, by which the caller
  // says that state changed.
  const auto end = rt->end_handler(hooks, std::move(cx), true, false);
  EXPECT_TRUE(end.needs_frame);
  EXPECT_EQ(rt->commit.dirty, 1);
}

TEST(RuntimeBrackets, ActivationTokenIsHandedBack) {
  auto rt = make_runtime();
  App app;
  auto hooks = ScriptedHooks::of(app);
  HandlerCx cx = rt->begin_handler();
  cx.activation = 9;
  // With the last flag set, the token goes back to the caller and neither the window nor the
  // pending state keeps it. With the flag clear, as below, the result says 0 and the window
  // records an activation instead.
  const auto end = rt->end_handler(hooks, std::move(cx), false, true);
  EXPECT_EQ(end.activation, 9u);
  EXPECT_EQ(rt->window.activation, 0);
  EXPECT_EQ(rt->pending.activation, 0u);

  HandlerCx kept = rt->begin_handler();
  kept.activation = 4;
  EXPECT_EQ(rt->end_handler(hooks, std::move(kept), false, false).activation, 0u);
  EXPECT_EQ(rt->window.activation, 1);
}

TEST(RuntimeBrackets, AnchorInTheFutureStampsClockZero) {
  auto rt = make_runtime();
  rt->motion.clock = 4.0;
  EXPECT_EQ(rt->begin_handler().clock, 4.0);
  // Once an anchor is set, the handler's clock is measured from it, and the value 4.0 no longer
  // counts. An anchor an hour ahead would give a negative time, so the clock stops at zero.
  rt->motion.clock_anchor = std::chrono::steady_clock::now() + std::chrono::hours(1);
  EXPECT_EQ(rt->begin_handler().clock, 0.0);
}

TEST(RuntimeBrackets, NeedsFrameTests) {
  auto rt = make_runtime();
  HandlerCx same_mode;
  same_mode.text_render_mode = rt->texts.text->requested_render_mode();
  EXPECT_FALSE(rt->needs_frame(same_mode));
  HandlerCx other_mode;
  other_mode.text_render_mode = TextRenderMode::SystemGrey;
  EXPECT_TRUE(rt->needs_frame(other_mode));
  HandlerCx blur;
  blur.blur = true;
  // Nothing has focus yet, so a blur would change nothing and needs no frame. The same context
  // needs one as soon as a key is focused, so the answer depends on the runtime's state and not on
  // the request alone.
  EXPECT_FALSE(rt->needs_frame(blur));
  rt->focus_state.focus.focused_key = "field";
  EXPECT_TRUE(rt->needs_frame(blur));
  HandlerCx reveal;
  reveal.push_reveal("row");
  EXPECT_TRUE(rt->needs_frame(reveal));
  HandlerCx colours;
  colours.srgb_colors = SrgbColors::Off;
  EXPECT_FALSE(rt->needs_frame(colours));
}

TEST(RuntimeApply, TwoFileDialogsInOneHandler) {
  auto rt = make_runtime();
  rt->traces.tracing = true;
  App app;
  auto hooks = ScriptedHooks::of(app);
  // Both requests sit in one context, so the second is judged while the first is already open. Ids
  // are given out in order before that check, which is why the refused request has id 2.
  HandlerCx cx = rt->begin_handler();
  cx.push_boxed_request(FileDialogKind::Open, FileDialogRequest{"First", {}, {}, std::nullopt},
                        nullptr);
  cx.push_boxed_request(FileDialogKind::Open, FileDialogRequest{"Second", {}, {}, std::nullopt},
                        nullptr);
  rt->end_handler(hooks, std::move(cx), false, false);
  ASSERT_TRUE(rt->window.open_dialog);
  EXPECT_EQ(rt->window.open_dialog->request.title, "First");
  EXPECT_EQ(rt->window.open_dialog->id, 1u);
  // The refusal isn't delivered on the spot. It goes through the input queue as a dialog result,
  // the same event type an answer has, so callers get it by the usual path.
  ASSERT_EQ(rt->input.input_queue.size(), 1u);
  const auto& result = std::get<input::DialogResult>(rt->input.input_queue[0].event);
  EXPECT_EQ(result.id, 2u);
  EXPECT_EQ(std::get<FileDialogFailed>(result.answer).reason, "a file dialog is already open");
  EXPECT_EQ(rt->traces.trace_texts,
            (std::vector<std::string>{"file-dialog:open:Open", "file-dialog:busy"}));
  // Both requests are still listed, the refused one too, because its answer has only been queued
  // so far.
  EXPECT_EQ(rt->window.pending_dialogs.size(), 2u);
}

TEST(RuntimeApply, OverlayRefusesDialogs) {
  auto rt = make_runtime();
  rt->window.overlay = 1;
  HandlerCx cx;
  // The refusal is queued as an answer rather than dropped, so the asker still hears about it, and
  // the context's list is emptied so that the request can't be applied twice.
  cx.push_boxed_request(FileDialogKind::Folder, FileDialogRequest{}, nullptr);
  test::apply_requests(*rt, cx);
  EXPECT_FALSE(rt->window.open_dialog);
  ASSERT_EQ(rt->input.input_queue.size(), 1u);
  const auto& result = std::get<input::DialogResult>(rt->input.input_queue[0].event);
  EXPECT_EQ(std::get<FileDialogFailed>(result.answer).reason, "overlays cannot open file dialogs");
  EXPECT_TRUE(cx.file_dialogs.empty());
}

TEST(RuntimeApply, ExitNeverLowers) {
  auto rt = make_runtime();
  // The runtime already holds a stronger request than the one to come. Applying keeps the stronger
  // of the two, yet still takes the weaker one out of the context.
  rt->window.exit_request = ExitRequest::QuitAndRelaunch;
  HandlerCx cx;
  cx.request_exit(ExitRequest::CloseWindow);
  test::apply_requests(*rt, cx);
  EXPECT_EQ(rt->window.exit_request, ExitRequest::QuitAndRelaunch);
  EXPECT_EQ(cx.exit_request, ExitRequest::None);
}

TEST(RuntimeApply, RenderModeAlreadyRequestedLeavesDirtyClear) {
  auto rt = make_runtime();
  HandlerCx cx;
  // Asks for the mode the text context already has. The request is used up without marking a
  // commit.
  cx.text_render_mode = rt->texts.text->requested_render_mode();
  test::apply_requests(*rt, cx);
  EXPECT_EQ(rt->commit.dirty, 0);
  EXPECT_EQ(cx.text_render_mode, std::nullopt);
}

TEST(RuntimeApply, MemoInvalidationRemovesMatchingPaths) {
  auto rt = make_runtime();
  // The key matches where a segment begins, not only as a whole segment. So row takes row-2/x and
  // list/row/y with it, while arrow stays because the letters sit inside its segment.
  for (const char* path : {"row", "row-2/x", "list/row/y", "arrow"}) {
    MemoEntry entry;
    entry.path = SharedPath::make(path);
    rt->memo.insert(std::move(entry));
  }
  HandlerCx cx;
  cx.memo_invalidations.push_back("row");
  test::apply_requests(*rt, cx);
  EXPECT_EQ(rt->memo.size(), 1u);
  EXPECT_NE(rt->memo.find("arrow"), nullptr);
  EXPECT_EQ(rt->commit.dirty, 1);
}

TEST(RuntimeApply, ClipboardWriteThenTimedClear) {
  auto rt = make_runtime();
  HandlerCx write;
  write.clipboard_write = ClipboardContent{};
  write.clipboard_write->clear_after = std::chrono::seconds(60);
  test::apply_requests(*rt, write);
  ASSERT_TRUE(rt->clipboard.pending_write);
  HandlerCx clear;
  // A clear replaces a write that hasn't gone out yet. If the write stayed pending, it would put
  // the content back after the clear.
  clear.clipboard_clear = true;
  test::apply_requests(*rt, clear);
  EXPECT_FALSE(rt->clipboard.pending_write);
  EXPECT_TRUE(rt->window.clipboard_clear);
}

TEST(RuntimeApply, ClipboardReadsGetIncreasingIds) {
  auto rt = make_runtime();
  HandlerCx cx;
  auto with_callback = std::make_shared<ClipboardReadSlot>();
  with_callback->callback = [](const StatesView&, const PasteContent&, HandlerCx&) {};
  // One slot is listed twice around a slot without a callback. The first entry moves the callback
  // out and gets id 1, so the repeat finds it gone, and neither it nor the empty slot uses up an
  // id.
  cx.clipboard_reads = {with_callback, std::make_shared<ClipboardReadSlot>(), with_callback};
  test::apply_requests(*rt, cx);
  EXPECT_EQ(rt->clipboard.read_queue, std::vector<std::uint64_t>{1});
  EXPECT_FALSE(with_callback->callback);
}

TEST(RuntimeApply, BlurClearsFocusAndTitleRecordsAChange) {
  auto rt = make_runtime();
  rt->focus_state.focus.focused_key = "field";
  HandlerCx cx;
  cx.blur = true;
  cx.window_title = "Morvex";
  cx.announcement = Announcement{"Saved", Politeness::Polite};
  test::apply_requests(*rt, cx);
  EXPECT_FALSE(rt->focus_state.focus.focused_key);
  EXPECT_EQ(rt->commit.dirty, 1);
  EXPECT_EQ(rt->window.title_request, TitleCell{PendingTitle{"Morvex"}});
  EXPECT_EQ(rt->window.announcement_count, 1u);
  // Simulates the host having applied the title. Asking for the same text again must leave that
  // state alone instead of making it pending once more.
  rt->window.title_request = AppliedTitle{"Morvex"};
  HandlerCx again;
  again.window_title = "Morvex";
  test::apply_requests(*rt, again);
  EXPECT_EQ(rt->window.title_request, TitleCell{AppliedTitle{"Morvex"}});
}

TEST(RuntimeApply, UrlsWaitForTheWindowThenOnlyWebAndMailLeave) {
  auto rt = make_runtime();
  std::vector<std::string> opened;
  // Replaces the system's opener with one that records the URL, so no browser or mail program
  // starts and the list shows exactly what would have left.
  rt->url_opener = [&](std::string_view url) -> base::Result<void> {
    opened.emplace_back(url);
    return {};
  };
  HandlerCx cx;
  cx.open_urls = {{"https://example.com", 0}, {"file:///etc/passwd", 0}, {"mailto:a@b.c", 0}};
  test::apply_requests(*rt, cx);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(rt->window.waiting_urls.size(), 3u);
  // Links wait in the window's list until this flag is set, whatever their scheme. The check of
  // the scheme comes when the list is drained: the two others reach the opener in their order, and
  // the file link is reported on stderr.
  rt->window.url_window_ready = 1;
  ::testing::internal::CaptureStderr();
  open_waiting_urls(rt->window, rt->url_opener);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com", "mailto:a@b.c"}));
  EXPECT_EQ(err,
            "tarn: open_url(file:///etc/passwd): links with the file: scheme can't be opened\n");
}

TEST(RuntimeApply, WindowFrameRequestMerges) {
  auto rt = make_runtime();
  HandlerCx first;
  first.window_frame = WindowFrameRequest{SizeRequestKind::ResizeAndPlace, 10, 20, 30, 1, 0};
  test::apply_requests(*rt, first);
  ASSERT_TRUE(rt->window.window_frame);
  EXPECT_TRUE(rt->window.window_frame_animate);
  // The second request only places the window, so it must not undo the size asked for before: a
  // stays at 10 from the first request, while d takes the new 8.
  HandlerCx second;
  second.window_frame = WindowFrameRequest{SizeRequestKind::Place, 1, 2, 3, 0, 8};
  test::apply_requests(*rt, second);
  EXPECT_EQ(rt->window.window_frame->a, 10u);
  EXPECT_EQ(rt->window.window_frame->d, 8);
  EXPECT_EQ(rt->live_reason(), "a settle or window frame");
}

TEST(RuntimeActive, DeactivatingTwiceQueuesOnce) {
  auto rt = make_runtime();
  App app;
  auto hooks = ScriptedHooks::of(app);
  rt->window.activity = WindowActivity::Active;
  // Starts with two modifiers held. They must be cleared when the window loses activity, because
  // the releases may go to another window and the keys would seem stuck.
  rt->keyboard.modifiers = ModifierBytes{1, 0, 1, 0, 0};
  rt->set_window_active(hooks, false);
  const std::size_t queued = rt->input.input_queue.size();
  EXPECT_EQ(rt->keyboard.modifiers, ModifierBytes{});
  EXPECT_EQ(rt->pointer.left, 1);
  // The blur is the last event but one, so deactivating queues one more after it. The second call
  // finds the window already inactive and adds nothing.
  EXPECT_TRUE(std::holds_alternative<input::Blur>(rt->input.input_queue[queued - 2].event));
  rt->set_window_active(hooks, false);
  EXPECT_EQ(rt->input.input_queue.size(), queued);
  EXPECT_EQ(rt->pointer.wheel_latch.state, WheelLatch::State::Ended)
      << "a wheel movement from before is not continued";
}

TEST(RuntimeActive, FocusCallbackRunsInABracket) {
  auto rt = make_runtime();
  App app;
  auto hooks = ScriptedHooks::of(app);
  // The callback gets a context of its own, and its reveal request has to reach the pending list
  // just as one from any other handler. A second call with the same state doesn't run it again.
  hooks.on_window_focus = [](bool, HandlerCx& cx) { cx.push_reveal("x"); };
  rt->set_window_active(hooks, true);
  EXPECT_EQ(hooks.focus_calls, std::vector<bool>{true});
  EXPECT_EQ(rt->pending.reveal_requests.size(), 1u);
  EXPECT_EQ(rt->window.activity, WindowActivity::Active);
  rt->set_window_active(hooks, true);
  EXPECT_EQ(hooks.focus_calls.size(), 1u);
}

TEST(RuntimeTimers, Deadlines) {
  using std::chrono::milliseconds;
  using std::chrono::nanoseconds;
  using std::chrono::seconds;
  struct Case {
    double base;
    std::vector<nanoseconds> delays;
    std::vector<double> deadlines;
  };
  // Each deadline is the base plus a delay, and the list stays sorted without duplicates: from
  // 1.0, delays of 2 s, 100 ms and 2 s give 1.1 and 3.0. A zero delay is due at the base itself.
  const Case cases[] = {
      {10.25, {seconds(1) + milliseconds(500)}, {11.75}},
      {3.0, {nanoseconds(0)}, {3.0}},
      {1.0, {milliseconds(500), milliseconds(500)}, {1.5}},
      {1.0, {seconds(2), milliseconds(100), seconds(2)}, {1.1, 3.0}},
  };
  for (const Case& c : cases) {
    std::vector<double> deadlines;
    Runtime::schedule_timers(deadlines, c.base, c.delays);
    EXPECT_EQ(deadlines, c.deadlines);
  }
}

TEST(RuntimeTimers, NaNDeadlineIsNeverDue) {
  auto rt = make_runtime();
  App app;
  auto hooks = ScriptedHooks::of(app);
  // The deadline at 1.0 is long due and is removed. NaN compares false with every clock, so that
  // entry stays, and the call returns false because there is no tick to run.
  rt->timers.deadlines = {1.0, std::numeric_limits<double>::quiet_NaN()};
  rt->motion.clock = 1e300;
  EXPECT_FALSE(rt->fire_due_timers(hooks));
  ASSERT_EQ(rt->timers.deadlines.size(), 1u);
  EXPECT_TRUE(std::isnan(rt->timers.deadlines[0]));
}

TEST(RuntimeTimers, NoTickStillSchedulesAndDrops) {
  auto rt = make_runtime();
  App app;
  auto hooks = ScriptedHooks::of(app);
  rt->motion.clock = 2.0;
  rt->timers.deadlines = {1.0, 5.0};
  // The pending delay counts from the clock, so 2.0 + 1 gives 3.0. The missing tick only affects
  // the return value: 1.0 is still dropped as due and 5.0 is kept.
  rt->pending.timers.push_back(std::chrono::seconds(1));
  EXPECT_FALSE(rt->fire_due_timers(hooks));
  EXPECT_EQ(rt->timers.deadlines, (std::vector<double>{3.0, 5.0}));
}

TEST(RuntimeTimers, TickRunsAndItsDelaysArrive) {
  auto rt = make_runtime();
  App app;
  auto hooks = ScriptedHooks::of(app);
  // Returning true reports a change, which marks the commit dirty. The delay asked for inside the
  // tick is scheduled in the same step from the same clock, so 4.0 + 1 gives 5.0.
  hooks.on_tick = [](double, HandlerCx& cx) {
    cx.timers.push_back(std::chrono::seconds(1));
    return true;
  };
  rt->motion.clock = 4.0;
  EXPECT_TRUE(rt->step_timers(hooks));
  EXPECT_EQ(hooks.tick_clocks, std::vector<double>{4.0});
  EXPECT_EQ(rt->commit.dirty, 1);
  EXPECT_EQ(rt->pending.changed_state, 1);
  EXPECT_EQ(rt->timers.deadlines, std::vector<double>{5.0});
}

TEST(RuntimeTimers, HoldMeasuresFromTheHeldClock) {
  auto rt = make_runtime();
  App app;
  auto hooks = ScriptedHooks::of(app);
  rt->motion.clock = 5.0;
  // Remembers the clock at 5.0. The delay is added only after the clock has moved to 7.0, yet it
  // counts from the held time and gives 6.0, not 8.0.
  rt->hold_or_schedule_timers(true);
  rt->motion.clock = 7.0;
  rt->pending.timers.push_back(std::chrono::seconds(1));
  rt->release_held_timers();
  EXPECT_EQ(rt->timers.deadlines, std::vector<double>{6.0});
  EXPECT_EQ(rt->timers.hold, TimerHold::Idle);

  // This hold starts at 7.0, so its one-second delay becomes 8.0 when the step schedules it. The
  // clock is then set back to 5.5 to keep 6.0 from being due.
  rt->hold_or_schedule_timers(true);
  rt->pending.timers.push_back(std::chrono::seconds(1));
  rt->motion.clock = 5.5;
  EXPECT_FALSE(rt->step_timers(hooks));
  EXPECT_EQ(rt->timers.deadlines, (std::vector<double>{6.0, 8.0}));
}

TEST(RuntimeLiveReason, FirstRowThatHoldsWins) {
  auto rt = make_runtime();
  EXPECT_EQ(rt->live_reason(), std::nullopt);
  // Conditions are added from the weakest to the strongest and none is removed, so each new answer
  // shows that its row outranks those before it. A new reason has to be inserted at its place in
  // this order.
  rt->timers.deadlines = {1.0};
  rt->motion.clock = 1.0;
  EXPECT_EQ(rt->live_reason(), "a poll that steps every frame");
  rt->window.native_surfaces = 1;
  EXPECT_EQ(rt->live_reason(), "a native surface");
  rt->wake.live_kind = LiveKind::Always;
  EXPECT_EQ(rt->live_reason(), "a live value");
  rt->pointer.file_drop = 1;
  EXPECT_EQ(rt->live_reason(), "files");
  rt->pointer.pending_drag_end = "x";
  EXPECT_EQ(rt->live_reason(), "pointer work");
  rt->commit.window_frame_flag = 1;
  EXPECT_EQ(rt->live_reason(), "a settle or window frame");
  rt->commit.dirty = 1;
  EXPECT_EQ(rt->live_reason(), "a commit or input");
}

TEST(RuntimeLiveReason, WakeByteAndPendingLists) {
  auto rt = make_runtime();
  rt->wake.slot.target->flags = WakeTarget::kPending;
  EXPECT_EQ(rt->live_reason(), "a live value");
  // Taking the wake also clears it. If it only read the byte, the runtime would go on reporting a
  // live value and keep asking for frames.
  EXPECT_TRUE(rt->wake.slot.take_pending());
  EXPECT_EQ(rt->live_reason(), std::nullopt);
  rt->pending.scroll_requests.push_back("list");
  EXPECT_EQ(rt->live_reason(), "a commit or input");
}

// A root with two overlapping children; the second has a child of its own.
struct QueryTree {
  // Rectangles are x, y, width and height, so b covers 20 to 70 and overlaps a between 20 and 50,
  // and the child covers 30 to 40. Each paint call adds to the top, so their order here decides
  // which node a query finds.
  QueryTree() : rt(make_runtime()) {
    root = add_node(*rt, std::nullopt, "root");
    a = add_node(*rt, root, "a");
    b = add_node(*rt, root, "b");
    b_child = add_node(*rt, b, std::nullopt, 0);
    paint(*rt, root, Rect{0, 0, 100, 100});
    paint(*rt, a, Rect{0, 0, 50, 50});
    paint(*rt, b, Rect{20, 20, 50, 50});
    paint(*rt, b_child, Rect{30, 30, 10, 10});
  }

  // Sends one query through the real answering path and returns what its callback received.
  // Exactly one answer is expected even when nothing matches, and that answer is then empty. A
  // caller that dereferences the result relies on a hit.
  std::optional<ElementAnswer> ask(std::optional<std::string> key, float x, float y,
                                   std::uint8_t invisible = 0) {
    App app;
    auto hooks = ScriptedHooks::of(app);
    HandlerCx cx;
    ElementQuery query;
    query.key = std::move(key);
    query.x = x;
    query.y = y;
    query.include_invisible = invisible;
    query.reply->callback = [](const StatesView& states, const std::optional<ElementAnswer>& answer,
                               HandlerCx&) { states.get<App>().answers.push_back(answer); };
    cx.queries.push_back(std::move(query));
    answer_element_queries(element_query_records(*rt), hooks, cx);
    EXPECT_EQ(app.answers.size(), 1u);
    return app.answers.empty() ? std::nullopt : app.answers[0];
  }

  std::unique_ptr<Runtime> rt;
  std::uint32_t root = 0, a = 0, b = 0, b_child = 0;
};

TEST(RuntimeQueries, TopmostInvisibleAndKeyedAncestor) {
  QueryTree tree;
  EXPECT_EQ(tree.ask(std::nullopt, 25, 25)->path, "root/b");
  EXPECT_EQ(tree.ask(std::nullopt, 10, 10)->path, "root/a");
  // The key limits the search to that node and what lies under it, so a answers here although b is
  // painted over it. Asking for b at 35 finds its unkeyed child, whose path ends in #0.
  EXPECT_EQ(tree.ask("a", 25, 25)->path, "root/a");
  const std::optional<ElementAnswer> child = tree.ask("b", 35, 35);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->path, "root/b/#0");
  EXPECT_FALSE(child->key);
  EXPECT_FALSE(tree.ask("missing", 25, 25));
  EXPECT_FALSE(tree.ask(std::nullopt, 500, 500));

  // A fully transparent node is passed over by default. The invisible flag on the query brings it
  // back.
  tree.rt->paint.painted[tree.b].opacity = 0.0f;
  EXPECT_EQ(tree.ask("b", 25, 25), std::nullopt);
  EXPECT_EQ(tree.ask("b", 25, 25, 1)->path, "root/b");
}

TEST(RuntimeQueries, LeavingNodesAndCallbackQueriesWait) {
  QueryTree tree;
  // The child is still marked present, but it lies under a node that is leaving, so the whole
  // branch is passed over and a, painted below it, answers.
  tree.rt->motion.presence[tree.rt->tree.nodes[tree.b].node_id] = PresenceState::Exiting;
  EXPECT_EQ(tree.ask(std::nullopt, 35, 35)->path, "root/a");

  App app;
  auto hooks = ScriptedHooks::of(app);
  HandlerCx cx;
  ElementQuery query;
  // Asks a new query from inside an answer. It is put off to the next commit instead of being
  // answered in the same round, so a callback that asks again each time can't keep the loop
  // running.
  query.reply->callback = [](const StatesView&, const std::optional<ElementAnswer>&,
                             HandlerCx& inner) { inner.queries.emplace_back(); };
  cx.queries.push_back(std::move(query));
  answer_element_queries(element_query_records(*tree.rt), hooks, cx);
  EXPECT_TRUE(cx.queries.empty());
  EXPECT_EQ(tree.rt->pending.queries.size(), 1u);
  EXPECT_EQ(tree.rt->commit.dirty, 1);
}

TEST(RuntimeQueries, FindNodeByPath) {
  auto rt = make_runtime();
  const auto root = add_node(*rt, std::nullopt, "root");
  const auto list = add_node(*rt, root, "list");
  // The pattern list/row matches although the path is root/list/#3/row: the unkeyed segment is
  // passed over, and the pattern may start below the root.
  const auto slot = add_node(*rt, list, std::nullopt, 3);
  const auto row = add_node(*rt, slot, "row");
  EXPECT_EQ(find_node_by_pattern(rt->tree, rt->motion, rt->paint, "", "list/row").index, row);
  EXPECT_TRUE(find_node_by_pattern(rt->tree, rt->motion, rt->paint, "", "row").found);
  EXPECT_FALSE(find_node_by_pattern(rt->tree, rt->motion, rt->paint, "other", "row").found);
  // A failed search gives the node count as the index, which is one past the end, so found must be
  // checked before the index is used.
  EXPECT_EQ(find_node_by_pattern(rt->tree, rt->motion, rt->paint, "", "nothing").index,
            rt->tree.nodes.size());
  EXPECT_FALSE(find_node_by_pattern(rt->tree, rt->motion, rt->paint, "", "").found);
  // The row itself is still present, but its ancestor isn't, and that is enough to hide it.
  rt->motion.presence.erase(rt->tree.nodes[list].node_id);
  EXPECT_FALSE(find_node_by_pattern(rt->tree, rt->motion, rt->paint, "", "list/row").found);
}

TEST(RuntimeQueries, FrameBackgroundIsDark) {
  struct Case {
    Color fill;
    std::optional<bool> dark;
  };
  // The line between dark and light falls between a grey of 0.2 and one of 0.3, well below the
  // middle. A fill that isn't opaque gives no answer, since what lies behind it would show
  // through.
  const Case cases[] = {
      {{0.2f, 0.2f, 0.2f, 1.0f}, true},
      {{0.2f, 0.2f, 0.2f, 0.5f}, std::nullopt},
      {{0.3f, 0.3f, 0.3f, 1.0f}, false},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime();
    add_node(*rt, std::nullopt, "tarn-frame");
    const auto content = add_node(*rt, 0, "content");
    rt->tree.nodes[content].decor = base::Rc<Decor>::make();
    rt->tree.nodes[content].decor->make_mut().fill_color = c.fill;
    EXPECT_EQ(frame_background_is_dark(rt->metrics, rt->tree, rt->motion), c.dark);
    // With the switch set, even an opaque fill gives no answer, so callers must handle none apart
    // from false.
    rt->metrics.frame_color_switch = 1;
    EXPECT_EQ(frame_background_is_dark(rt->metrics, rt->tree, rt->motion), std::nullopt);
  }
}

TEST(HostRecord, AppRuntimeNewZeroesItsBookkeeping) {
  auto host = app_runtime_new(App{3, {}}, 42, 640, 480, 1.0f, true, TextContext::empty());
  EXPECT_EQ(host->state.presses, 3);
  EXPECT_EQ(host->setup_handle, 42u);
  EXPECT_EQ(host->runtime.metrics.builder_flag, 1);
  EXPECT_EQ(host->runtime.metrics.logical_width, 640.0f);
  for (std::uint64_t word : host->bookkeeping)
    EXPECT_EQ(word, 0u);
}

}  // namespace
}  // namespace tarn
