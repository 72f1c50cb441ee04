#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "tarn-core/trace.h"
#include "tarn/popup_menu/popup_menu_slot.h"
#include "tarn/popup_menu/popup_menu_view.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/frame/scroll_records.h"
#include "tarn/runtime/frame/timed_ramps.h"
#include "tarn/runtime/input/autoscroll_entries.h"
#include "tarn/runtime/input/dispatch.h"
#include "tarn/runtime/input/drag_repeat.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/pointer.h"
#include "tarn/runtime/input/selection_edge_scroll.h"
#include "tarn/runtime/input/touch.h"
#include "tarn/runtime/input/wake.h"
#include "tarn/runtime/interaction/arrival.h"
#include "tarn/runtime/interaction/drag_ends.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/interaction/interaction_kind.h"
#include "tarn/runtime/motion/flight_start.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/paint/text_flight_sources.h"
#include "tarn/runtime/queries/selection_reader.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/anchor_keys.h"
#include "tarn/runtime/scroll/list_rows.h"
#include "tarn/runtime/scroll/list_scroll.h"
#include "tarn/runtime/scroll/offsets_step.h"
#include "tarn/runtime/scroll/row_growth.h"
#include "tarn/runtime/scroll/scroll_pass.h"
#include "tarn/runtime/selection/commit_reanchor.h"
#include "tarn/runtime/selection/selectable.h"
#include "tarn/runtime/selection/selection_command.h"
#include "tarn/runtime/tooling/interaction/perf_switch.h"
#include "tarn/runtime/virtual_list/row_selection.h"
#include "tarn/runtime/virtual_list/row_window.h"
#include "tarn/runtime/virtual_list/selection_collect.h"

namespace tarn {
namespace {

// Live reasons the frame step sets itself.
constexpr std::uint16_t kLiveValue = 0x100;
constexpr std::uint16_t kListFilling = 0x200;

// Events that act like typed keys: they commit the view first and take the
// key feed's notes.
bool key_family(const InputEvent& event) {
  if (const auto* state = std::get_if<input::KeyboardState>(&event))
    return !std::holds_alternative<KeyHeader>(state->report);
  return holds_one_of<input::FileDrop, input::Key, input::KeyUp, input::TextInput,
                      input::FinishComposition, input::Paste>(event);
}

bool typed_key(const InputEvent& event) {
  if (std::holds_alternative<input::Key>(event)) return true;
  const auto* state = std::get_if<input::KeyboardState>(&event);
  return state != nullptr && std::holds_alternative<KeyHeader>(state->report);
}

// Layout-type events: a handled one does not count as a state change.
bool layout_event(const InputEvent& event) {
  return holds_one_of<input::VisibleRange, input::LayoutTransform, input::ScreenLayout>(event);
}

// The window's menu was chosen or dismissed and waits to be handed over.
bool popup_menu_ended(const Runtime& rt) {
  const std::shared_ptr<PopupMenuView>& view = rt.window.popup_menu.view;
  return view && view->slot &&
         std::holds_alternative<popup_menu_slot::Finished>(view->slot->state());
}

// The first typed key is marked once per process.
std::atomic<bool> key_handled_marked{false};

class FrameStep {
 public:
  FrameStep(Runtime& runtime, AppHooks& hooks, double dt, double lead, double tail)
      : rt_(runtime), hooks_(hooks), dt_(dt), lead_(lead), tail_(tail) {}

  bool run() {
    trace_open_frame();
    ++rt_.paint.frame_counter;
    save_arrival();
    take_wake();
    check_fonts();
    clear_list_marks();
    take_pending_context();
    answer_row_windows();
    seed_reasons();
    advance_clock();
    take_wake_again();
    catch_up_settle();
    advance_motion();
    carry_motion_tail();
    correct_clock_lag();
    decide_tick();
    drop_due_deadlines();
    run_touch_deadline();
    run_drag_repeat();
    run_tick();
    run_key_feed();
    build_first();
    report_list_ranges();
    queue_pending_drag_end();
    drain_drag_ends();
    take_and_merge_input();
    commit_early_for_user_input();
    dispatch_events();
    set_urls_aside_and_apply();
    move_file_drops();
    schedule_timers();
    resolve_text_flight_sources(paint_records(rt_), cx_);
    start_requested_flights(rt_.motion, cx_);
    check_layout_reads();
    check_lists();
    if (decide_final_commit()) commit_final();
    serve_scroll_requests();
    serve_selection_request();
    report_selection();
    step_scroll_offsets();
    sync_motion_targets();
    run_layout_and_paint();
    follow_up_lists();
    trace_close_frame();
    return finish();
  }

 private:
  // Start of frame.
  void save_arrival() { arrival_.emplace(std::nullopt); }

  // Only a live kind that listens takes the wake; bit 1 survives the take.
  void take_wake() {
    if (rt_.wake.live_kind != LiveKind::Surface) woke_ = rt_.wake.slot.take_pending() != 0;
  }

  void check_fonts() { rt_.refresh_fonts(); }

  void clear_list_marks() {
    for (auto& [path, entry] : rt_.lists.entries())
      entry.active = 0;
  }

  // The frame's context is still fresh here, so a swap leaves the pending
  // one fresh without building and dropping another.
  void take_pending_context() { std::swap(cx_, rt_.pending); }

  void seed_reasons() {
    reasons_ = {};
    reasons_.add_if(cx_.changed_state != 0 && rt_.commit.dirty != 0, CommitReason::Poll);
    shaped_before_ = rt_.texts.text->shaped_count();
    rt_.motion.reveal_animate = 0;
  }

  // Clock.
  void advance_clock() {
    if (rt_.frame_state.clock_override) {
      rt_.motion.clock = *std::exchange(rt_.frame_state.clock_override, std::nullopt);
    } else if (rt_.motion.clock_anchor) {
      rt_.motion.clock = rt_.now();
    } else {
      rt_.motion.clock += dt_;
    }
  }

  void take_wake_again() {
    if (rt_.motion.clock_anchor || rt_.wake.live_kind == LiveKind::Surface) return;
    woke_ = rt_.wake.slot.take_pending() != 0 || woke_;
  }

  // A settle deadline is caught up only by a frame that follows a still one:
  // the motion time jumps to the schedule that reaches the target in time.
  void catch_up_settle() {
    FrameState& f = rt_.frame_state;
    if (!rt_.frame_state.settle_deadline || rt_.motion.animating != 0) return;
    const double s = static_cast<double>(rt_.motion.time_scale);
    const double r = std::max(*rt_.frame_state.settle_deadline - rt_.motion.clock, 0.0);
    rt_.motion.time +=
        std::max(0.0, f.settle_target - r * s - rt_.motion.time - (lead_ + tail_) * s);
    apply_ramps(f.ramps, f.last_applied_motion, rt_.motion.time);
    if (rt_.motion.clock >= *rt_.frame_state.settle_deadline)
      rt_.frame_state.settle_deadline.reset();
  }

  void advance_motion() {
    if (!(lead_ > 0.0)) return;
    FrameState& f = rt_.frame_state;
    const double step = lead_ * static_cast<double>(rt_.motion.time_scale);
    rt_.motion.time += step;
    apply_ramps(f.ramps, f.last_applied_motion, rt_.motion.time);
    f.scroll_time += static_cast<float>(step);
  }

  void carry_motion_tail() {
    rt_.frame_state.motion_tail = static_cast<double>(rt_.motion.time_scale) * tail_;
  }

  // Running motion that fell behind the scaled wall time jumps to where
  // the wall time says it should be, before the view sees it.
  void correct_clock_lag() {
    rt_.motion.scene.store().correct_clock_lag(rt_.motion.time, rt_.motion.clock,
                                               rt_.motion.time_scale);
  }

  // Timers.
  void decide_tick() {
    tick_due_ = rt_.timers.hold != TimerHold::Held ||
                (!rt_.timers.deadlines.empty() && rt_.motion.clock >= rt_.timers.deadlines.front());
    rt_.timers.hold = tick_due_ ? TimerHold::Idle : TimerHold::Skipped;
  }

  void drop_due_deadlines() {
    std::vector<double>& deadlines = rt_.timers.deadlines;
    const auto due_end = std::ranges::find_if_not(
        deadlines, [&](double d) { return !std::isnan(d) && d <= rt_.motion.clock; });
    deadlines.erase(deadlines.begin(), due_end);
  }

  // A touch held still past its deadline is a long press.
  void run_touch_deadline() { (void)touch_long_press(pointer_route_records(rt_), rt_.autoscroll); }

  // A held press whose drag handler asked to be called again, once due.
  void run_drag_repeat() {
    (void)run_due_drag_repeat(held_drag_records(rt_), rt_.pointer.drag_repeat_due,
                              rt_.motion.clock);
  }

  // Application tick and key feed.
  void run_tick() {
    if (!tick_due_ || !hooks_.wants_tick()) return;
    HandlerCx cx = rt_.new_handler_cx();
    cx.input_pending =
        std::ranges::any_of(rt_.input.input_queue,
                            [](const QueuedInput& q) { return q.arrival.has_value(); })
            ? 1
            : 0;
    const bool tick_changed = hooks_.tick(rt_.motion.clock, cx);
    cx_.absorb(std::move(cx));
    if (tick_changed) {
      changed_ = true;
      reasons_ = CommitReason::Poll;
    }
  }

  void run_key_feed() {
    KeyFeedGate* gate = hooks_.key_feed_gate();
    if (gate == nullptr || !gate->is_on()) return;
    HandlerCx cx = rt_.new_handler_cx();
    if (KeyFeed* feed = hooks_.key_feed()) {
      const bool c = feed->advance(rt_.motion.clock, cx);
      for (KeyEvent& key : feed->take_keys()) {
        rt_.format_for_trace("press " + key_debug_text(key.key));
        queue_input_event(rt_.input.input_queue, input::Key{std::move(key), false, false});
      }
      reasons_.add_if(c, CommitReason::Poll);
      changed_ = changed_ || c;
    }
    cx_.absorb(std::move(cx));
  }

  // The first build: a window-focus event must find a tree.
  void build_first() {
    if (rt_.commit.count != 0) return;
    const bool focus_queued = std::ranges::any_of(rt_.input.input_queue, [](const QueuedInput& q) {
      return std::holds_alternative<input::WindowFocus>(q.event);
    });
    if (!focus_queued) return;
    HandlerCx fresh;
    rt_.build_and_commit(hooks_, fresh, {});
  }

  // Event intake.
  void report_list_ranges() { tarn::report_list_ranges(rt_); }

  void queue_pending_drag_end() {
    std::optional<std::string> key = std::exchange(rt_.pointer.pending_drag_end, std::nullopt);
    if (!key) return;
    rt_.input.input_queue.push_back(QueuedInput{
        input::DragEnd{std::move(*key), input::DragOutcome::Cancelled}, current_arrival(), true});
  }

  void drain_drag_ends() {
    for (ExternalDragEnd& end : std::exchange(rt_.pointer.drag_end_list, {}))
      external_ends_.push_back(std::move(end));
  }

  void take_and_merge_input() {
    events_ = merge_drag_ends(std::exchange(rt_.input.input_queue, {}), external_ends_,
                              rt_.pointer.open_drags);
  }

  // An early commit for user input: the window's own frame shows the
  // input's effect without waiting for dispatch.
  void commit_early_for_user_input() {
    if (rt_.commit.window_frame_flag == 0) return;
    if (!std::ranges::any_of(events_, [](const QueuedInput& q) { return q.user_input; })) return;
    answer_and_apply_keeping_urls();
    cx_.render_mark = RenderMark::MarkedWithSecond;
    rt_.motion.reveal_animate = 1;
    reasons_ |= CommitReason::Dirty | CommitReason::Settle;
    commit(reasons_);
    reset_one_shot_parts();
    reasons_ = {};
    changed_ = false;
  }

  // Dispatch.
  void dispatch_events() {
    const bool menu_ended_before = popup_menu_ended(rt_);
    std::size_t n = 0;
    while (n < events_.size()) {
      dispatch_one(events_[n++]);
      // The window hands a menu's choice over after the frame, and the
      // choice may move focus back (a field's Select All): keys typed
      // right after the click wait for the next frame, where they reach
      // what the choice left focused instead of the closing menu.
      if (!menu_ended_before && popup_menu_ended(rt_)) break;
    }
    if (n < events_.size()) {
      std::vector<QueuedInput> rest(std::make_move_iterator(events_.begin() + n),
                                    std::make_move_iterator(events_.end()));
      prepend_input_events(rt_.input.input_queue, rest);
    }
    // The queue takes the events' buffer back, so the keys of later frames
    // are queued without growing a new one.
    events_.clear();
    if (rt_.input.input_queue.empty()) rt_.input.input_queue.swap(events_);
  }

  void dispatch_one(QueuedInput& queued) {
    const InputEvent& event = queued.event;
    if (typed_key(event) && !key_handled_marked.exchange(true)) trace_mark("input.key.handled");
    hover_seen_ = hover_seen_ || std::holds_alternative<input::Hover>(event);
    const bool key = key_family(event);
    if (holds_one_of<input::Press, input::FieldPress, input::Key>(event))
      rt_.keyboard.pending_key_text.reset();
    if (key) hand_notes_to_feed();
    commit_before_dispatch(key, queued.user_input);
    ArrivalScope arrival(queued.arrival);
    const bool handled = traced_dispatch(queued);
    if (layout_event(event)) {
      layout_events_ = layout_events_ || handled;
    } else if (handled) {
      changed_ = true;
      reasons_ |= queued.user_input ? CommitReason::Input : CommitReason::Dirty;
    }
    answer_element_queries(element_query_records(rt_), hooks_, cx_);
  }

  void hand_notes_to_feed() {
    std::vector<KeyFeedNote> notes = std::exchange(cx_.key_feed_notes, {});
    cx_.render_mark = with_state_mark(cx_.render_mark);
    if (notes.empty()) return;
    if (KeyFeed* feed = hooks_.key_feed()) {
      feed->take_notes(std::move(notes));
      rt_.commit.dirty = 1;
    }
  }

  // A key sees the tree its earlier changes made: the view is committed
  // before it is dispatched.
  void commit_before_dispatch(bool key, bool user_input) {
    if (rt_.frame_state.early_apply && reasons_.has(CommitReason::Poll) && (key || user_input)) {
      answer_and_apply_keeping_urls();
      if (changed_ || rt_.commit.dirty != 0) full_commit(key, true);
      scroll_and_reset();
      return;
    }
    if (changed_ || rt_.commit.dirty != 0) {
      full_commit(key, false);
      if (key) reveal_only();
      return;
    }
    if (key && !cx_.reveal_requests.empty()) reveal_only();
  }

  void full_commit(bool key, bool raise_mark) {
    if (rt_.commit.window_frame_flag != 0) {
      cx_.render_mark = RenderMark::MarkedWithSecond;
      rt_.motion.reveal_animate = 1;
    } else if (has_second_mark(cx_.render_mark)) {
      rt_.motion.reveal_animate = 1;
    }
    apply_focus_ring_rule(raise_mark);
    CommitReasons with = reasons_;
    with.add_if(key, CommitReason::Route).add_if(rt_.commit.dirty != 0, CommitReason::Dirty);
    commit(with);
    reasons_ = {};
  }

  void scroll_and_reset() {
    reset_one_shot_parts();
    layout_events_ = false;
    changed_ = false;
  }

  // The reveals themselves wait for the scroll passes; the commit only
  // stops counting as a change.
  void reveal_only() { changed_ = false; }

  void apply_focus_ring_rule(bool raise_mark) {
    if (!rt_.frame_state.early_apply || reasons_.has(CommitReason::Input)) {
      cx_.focus_visible_byte = 0;
      return;
    }
    cx_.focus_visible_byte = cx_.keyboard_byte == 0 ? 1 : 0;
    if (cx_.keyboard_byte == 0 && raise_mark) cx_.render_mark = raised_render_mark(cx_.render_mark);
  }

  void reset_one_shot_parts() {
    cx_.render_mark = RenderMark::None;
    cx_.focus_visible_byte = 0;
    cx_.keyboard_byte = 0;
    cx_.request_byte_a = 0;
    cx_.request_byte_b = 0;
    cx_.no_layout_motion = false;
    cx_.keyed_states.clear();
    cx_.commit_requests.clear();
    cx_.window_frame_motion.reset();
    cx_.optional_request.reset();
  }

  // After dispatch.
  void set_urls_aside_and_apply() {
    urls_ = std::exchange(cx_.open_urls, {});
    answer_and_apply();
  }

  void move_file_drops() {
    std::vector<QueuedInput>& drops = rt_.frame_state.file_drops;
    rt_.pointer.file_drop = drops.empty() ? 0 : 1;
    if (drops.empty()) return;
    prepend_input_events(rt_.input.input_queue, drops);
  }

  // The handlers' timers, and the hover hint's due time after the input
  // this frame delivered.
  void schedule_timers() {
    Runtime::schedule_timers(rt_.timers.deadlines, rt_.motion.clock, std::exchange(cx_.timers, {}));
    schedule_wake(rt_.pointer, rt_.motion.clock, rt_.timers.deadlines);
    drag_repeat_timer(rt_.pointer, rt_.motion.clock, rt_.timers.deadlines);
  }

  void check_layout_reads() {
    if (rt_.layout_read.layout_reads.requests.empty()) return;
    if (!rt_.scroll.states.all_at_rest()) quiet_reads_reset();
    if (rt_.frame_state.read_silence) return;
    read_check_ = refresh_reads_changed(read_refresh_records(rt_), nullptr, nullptr, false);
  }

  void check_lists() {
    if (rt_.commit.window_frame_flag != 0 || rt_.commit.relayout != 0 || rt_.commit.dirty != 0)
      return;
    list_check_ = any_list_needs_rows(scroll_records(rt_), rt_.lists);
  }

  // A frame whose only change is a layout read commits, but four such
  // frames in a row while nothing scrolls silence the reads until another
  // reason to commit comes.
  bool decide_final_commit() {
    if (changed_ || list_check_ || rt_.commit.dirty != 0 || rt_.commit.relayout != 0 ||
        rt_.commit.window_frame_flag != 0) {
      quiet_reads_reset();
      return true;
    }
    const bool reads = read_check_ || layout_events_;
    FrameState& f = rt_.frame_state;
    if (!rt_.scroll.states.all_at_rest()) {
      quiet_reads_reset();
    } else if (!f.read_silence && reads) {
      ++f.read_idle;
      if (f.read_idle >= 4) f.read_silence = true;
    }
    return reads;
  }

  void commit_final() {
    if (rt_.commit.relayout != 0 && !changed_ && rt_.commit.dirty == 0) {
      cx_.relayout_marks[rt_.commit.resize != 0 ? 0 : 1] = 1;
    }
    if (rt_.commit.window_frame_flag != 0) {
      cx_.render_mark = RenderMark::MarkedWithSecond;
      rt_.motion.reveal_animate = 1;
    } else {
      rt_.motion.reveal_animate = has_second_mark(cx_.render_mark) ? 1 : 0;
    }
    rt_.commit.relayout_only_after = !changed_ && rt_.commit.dirty == 0 &&
                                             rt_.commit.window_frame_flag == 0 && !layout_events_ &&
                                             rt_.commit.count > 0
                                         ? 1
                                         : 0;
    apply_focus_ring_rule(true);
    reasons_.add_if(rt_.commit.dirty != 0, CommitReason::Dirty)
        .add_if(rt_.commit.relayout != 0, CommitReason::Relayout)
        .add_if(rt_.commit.window_frame_flag != 0, CommitReason::Settle)
        .add_if(list_check_, CommitReason::Virtual)
        .add_if(layout_events_, CommitReason::Layout)
        .add_if(read_check_, CommitReason::Read);
    commit(reasons_);
  }

  // After the last commit, so that a request may name what its handler
  // just made.
  void serve_scroll_requests() {
    cx_.scroll_requests.clear();
    // Rows lists were asked to reveal before they were built; a frame that
    // moved the hover drops them, as the pointer now says what is looked at.
    std::vector<RevealRequest> pending;
    take_pending_row_reveals(rt_.lists, pending);
    if (!hover_seen_) std::ranges::move(pending, std::back_inserter(cx_.reveal_requests));
    const ScrollPassCx pass = scroll_pass_records(rt_, hooks_);
    scroll_pass(pass, cx_, false);
    // Once more for the caret this frame's edits moved.
    scroll_pass(pass, cx_, std::exchange(rt_.caret.edited, false));
  }

  // After the last commit too, for the same reason.
  void serve_selection_request() {
    const std::optional<SelectionRequest> asked =
        std::exchange(cx_.selection_request, std::nullopt);
    const bool quiet = std::exchange(cx_.selection_quiet, 0) != 0;
    if (!asked) return;
    apply_selection_request(selection_nodes(hit_records_of(rt_)).view, rt_.lists, rt_.selection,
                            rt_.selection_tracking, *asked);
    // Reported now, to nobody: the change stops counting as one.
    if (quiet) (void)selection_changes();
  }

  // Subscribers hear of this frame's selection in the next one.
  void report_selection() {
    for (input::SelectionChange& change : selection_changes())
      queue_input_event(rt_.input.input_queue, std::move(change));
  }

  std::vector<input::SelectionChange> selection_changes() {
    // Most frames change neither the selection nor the tree.
    const std::optional<SelectionKey>& last = rt_.selection_report.last_reported;
    if (last && selection_key_matches(rt_.selection, rt_.commit.count, *last)) return {};
    // A report that reads no node's liveness takes no walk over every
    // node's exit and presence: a tree nobody hears the selection of.
    const SelectionNodes nodes = report_reads_nodes(rt_.selection_report, hears_selection(rt_.tree))
                                     ? selection_nodes(hit_records_of(rt_))
                                     : SelectionNodes{};
    const SnapshotMaker make = [&] {
      return current_selection_snapshot(nodes.view, rt_.lists, rt_.selection);
    };
    return report_selection_change(rt_.selection_report, nodes.view, rt_.selection,
                                   rt_.commit.count, make);
  }

  // Offsets move by this frame's time step once the tree is committed.
  void step_scroll_offsets() {
    const double step = lead_ > 0.0 ? lead_ * static_cast<double>(rt_.motion.time_scale) : 0.0;
    // Rows grow first, so that the offsets follow the heights they reach.
    const bool rows_live =
        row_growth_pass(rt_.tree, rt_.motion, rt_.scroll.states, static_cast<float>(step));
    scroll_live_ =
        scroll_offsets_step(scroll_records(rt_), static_cast<float>(step), true) || rows_live;
    if (autoscroll_frame_step(autoscroll_records(rt_), rt_.motion.clock)) scroll_live_ = true;
    if (edge_scroll_frame_tick(edge_scroll_records(rt_))) scroll_live_ = true;
    // A frame without a commit may still have moved the ends.
    refresh_selection_rows();
    track_caret(caret_records(rt_), rt_.caret);
  }

  void sync_motion_targets() {
    motion_live_ = woke_;
    if (!motion_live_) {
      switch (rt_.wake.live_kind) {
        case LiveKind::Surface:
          break;
        case LiveKind::Always:
          motion_live_ = true;
          break;
        case LiveKind::Second:
        case LiveKind::WakeByte:
          motion_live_ = (rt_.wake.live_kind == LiveKind::Second && rt_.wake.live_second != 0) ||
                         rt_.wake.slot.flags() == 1;
          break;
      }
    }
  }

  void run_layout_and_paint() {
    FrameState& f = rt_.frame_state;
    double tail = tail_;
    if (f.skip_tail == 1) {
      tail = 0.0;
      f.skip_tail = 2;
    } else {
      f.skip_tail = 0;
    }
    const bool reveal = carries_level(cx_.render_mark) || rt_.motion.reveal_animate != 0;
    rt_.paint.content.shown_links =
        shown_link_states(links_records(rt_), rt_.pointer.state, rt_.focus_state.focus);
    paint_live_ = rt_.layout_and_paint(hooks_, tail, reveal) || motion_live_ || scroll_live_;
    // A selection the edge scroll grew shows in the next frame.
    if (selection_edge_scroll_step(edge_scroll_records(rt_))) paint_live_ = true;
    f.shaped_texts = rt_.texts.text->shaped_count() - shaped_before_;
  }

  // Lists whose rows have not arrived keep asking for frames for a while,
  // then for wake-ups further apart, then give up.
  void follow_up_lists() {
    RetryState& retry = rt_.frame_state.list_retry;
    bool resolved = false;
    const ScrollCx records = scroll_records(rt_);
    for (const auto& [path, entry] : rt_.lists.entries()) {
      if (entry.active == 1 && list_needs_rows(records, path, entry.list)) resolved = true;
    }
    RetryState::Result result;
    if (!resolved) {
      result = retry.step(RetryState::Reset{rt_.motion.clock});
    } else if (retry.wake_up && retry.wake_up->deadline <= rt_.motion.clock) {
      const std::uint32_t generation = std::exchange(retry.wake_up, std::nullopt)->generation;
      result = retry.step(RetryState::TimerFired{generation, rt_.motion.clock});
    } else {
      result = retry.step(RetryState::Check{false, rt_.motion.clock, 0});
    }
    if (const auto* wake = std::get_if<RetryState::WakeAt>(&result)) {
      Runtime::schedule_timers(rt_.timers.deadlines, wake->at, {std::chrono::nanoseconds(0)});
    }
    list_retry_ = std::holds_alternative<RetryState::Frames>(result) || row_reveal_follows();
  }

  // A reveal of a list row that is not built yet is served by the next
  // frame, whose commit builds the row; nothing else may ask for that
  // frame, so this one does, a few times in a row at most.
  bool row_reveal_follows() {
    constexpr std::uint8_t kRowRevealFrames = 4;
    const bool waits = std::ranges::any_of(rt_.lists.entries(), [](const auto& entry) {
      return entry.second.pending_reveal.has_value();
    });
    std::uint8_t& frames = rt_.frame_state.row_reveal_frames;
    frames = waits ? static_cast<std::uint8_t>(std::min<int>(frames + 1, 255)) : 0;
    return waits && frames <= kRowRevealFrames;
  }

  bool finish() {
    FrameState& f = rt_.frame_state;
    if (motion_live_) f.live_reasons |= kLiveValue;
    if (!(rt_.motion.time_scale > 0.0f)) f.live_reasons = 0;
    if (list_retry_) f.live_reasons |= kListFilling;
    const bool animating = (rt_.motion.time_scale > 0.0f && paint_live_) || list_retry_;
    rt_.motion.animating = animating ? 1 : 0;
    hand_verdict_to_paint(animating);
    rt_.frame_state.settle_state = animating ? SettleState::Moving : SettleState::Settled;
    if (!urls_.empty()) {
      HandlerCx opener;
      opener.open_urls = std::move(urls_);
      rt_.apply_requests(hooks_, opener);
    }
    arrival_.reset();
    return animating;
  }

  // The frames the renderer may draw alone until the next runtime frame
  // go by this one's verdict: whether the loop stays live, and on what.
  void hand_verdict_to_paint(bool animating) {
    rt_.paint.motion_live = animating ? 1 : 0;
    rt_.paint.motion_kinds = rt_.frame_state.live_reasons;
  }

  // Shared steps.
  void answer_and_apply() {
    answer_element_queries(element_query_records(rt_), hooks_, cx_);
    rt_.apply_requests(hooks_, cx_);
  }

  void answer_and_apply_keeping_urls() {
    std::vector<OpenUrlRequest> urls = std::exchange(cx_.open_urls, {});
    answer_and_apply();
    cx_.open_urls = std::move(urls);
  }

  // Interaction traces: each hook costs one byte's read while tracing is off.
  void trace_open_frame() {
    if (!tracing_on()) return;
    const bool queued = !rt_.input.input_queue.empty();
    if (auto finished = trace_frame_start(rt_.interactions, queued)) {
      rt_.send_finished_interaction(*std::move(finished));
    }
  }

  void trace_close_frame() {
    if (!tracing_on()) return;
    trace_frame_end(rt_.interactions, rt_.texts.text->shaped_count() - shaped_before_);
  }

  bool traced_dispatch(const QueuedInput& queued) {
    const InputEvent& event = queued.event;
    if (!tracing_on()) return dispatch_interaction(dispatch_entry_records(rt_), hooks_, event, cx_);
    const std::uint64_t changes_before = rt_.input.state_change_count;
    const TraceInstant start = std::chrono::steady_clock::now();
    const bool handled = dispatch_interaction(dispatch_entry_records(rt_), hooks_, event, cx_);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::optional<InteractionKind> kind = interaction_kind(event, false);
    if (kind && (handled || rt_.input.state_change_count != changes_before)) {
      InteractionTracker& tracker = rt_.interactions;
      const std::optional<std::string_view> key =
          interaction_target_key(event, kind->target, std::nullopt);
      trace_handled(tracker, TraceHandled{
                                 queued.arrival,
                                 start,
                                 std::chrono::duration_cast<std::chrono::nanoseconds>(took),
                                 route_trace_name(tracker.names, std::nullopt, std::nullopt),
                                 key ? write_trace_text(tracker.names, *key)
                                     : intern_trace_name(tracker.names, "window"),
                                 kind->name,
                                 static_cast<std::uint8_t>(kind->kind_class),
                             });
    }
    return handled;
  }

  // Before anything of the frame commits, from what the last paint drew.
  void answer_row_windows() {
    RowWindows& windows = rt_.motion.row_windows;
    if (windows.requests.empty()) return;
    update_row_windows(RowWindowInputs{rt_.tree, rt_.paint.painted,
                                       rt_.paint.pass.pass_counter != windows.pass_at_commit},
                       windows.requests);
  }

  // The commit consumes the frame's flags: they asked for this build.
  void commit(CommitReasons with) {
    if (tracing_on()) finish_interaction_frame(rt_.interactions, TraceCommit{with.bits()});
    rt_.frame_state.accumulated_reasons |= with;
    // What the user reads stays where the last paint drew it.
    capture_scroll_anchors(scroll_records(rt_), rt_.lists, cx_.scroll_requests);
    rt_.build_and_commit(hooks_, cx_, with);
    refresh_selection_rows();
    settle_ended_gesture();
    clear_lost_selection();
    track_caret(caret_records(rt_), rt_.caret);
    rt_.commit.dirty = 0;
    rt_.commit.relayout = 0;
    rt_.commit.resize = 0;
    rt_.commit.window_frame_flag = 0;
  }

  // The ends learn their rows while those are built, and follow rows
  // moving above them; their lists keep those rows.
  void refresh_selection_rows() {
    if (selection_range(rt_.selection) == nullptr) {
      pin_selection_rows(rt_.lists, rt_.selection);
      return;
    }
    refresh_row_refs(selection_nodes(hit_records_of(rt_)).view, rt_.lists, rt_.selection);
  }

  // A selection a gesture was making settles at the commit once no press
  // holds it: a release the window never reported leaves no drag running.
  void settle_ended_gesture() {
    if (!std::holds_alternative<selection_store::Active>(rt_.selection) ||
        std::holds_alternative<PressRecord>(rt_.pointer.state.press))
      return;
    selection_command(selection_nodes(hit_records_of(rt_)).view, rt_.selection,
                      rt_.selection_tracking, selection_command_kind::Settle{});
  }

  // An end whose element only changed its place among unkeyed siblings
  // is found again. One whose text the commit let go, or changed under it,
  // ends the selection, unless its list still has the row it lies in: a
  // text shown again later under the same path does not bring it back. So
  // does a change of what lies between the ends, and rows between moving
  // against each other: the text a copy would take is no longer the one
  // the player selected.
  void clear_lost_selection() {
    if (selection_range(rt_.selection) == nullptr) return;
    const SelectionNodes nodes = selection_nodes(hit_records_of(rt_));
    if (repair_selection_ends(nodes.view, rt_.selection, rt_.selection_tracking))
      refresh_row_refs(nodes.view, rt_.lists, rt_.selection);
    if (!selection_lost_in_commit(nodes.view, rt_.selection, rt_.selection_tracking)) return;
    selection_command(nodes.view, rt_.selection, rt_.selection_tracking,
                      selection_command_kind::Clear{});
  }

  void quiet_reads_reset() {
    rt_.frame_state.read_silence = false;
    rt_.frame_state.read_idle = 0;
  }

  Runtime& rt_;
  AppHooks& hooks_;
  double dt_;
  double lead_;
  double tail_;

  std::optional<ArrivalScope> arrival_;
  HandlerCx cx_;
  bool woke_ = false;
  bool changed_ = false;
  CommitReasons reasons_;
  std::uint32_t shaped_before_ = 0;
  bool tick_due_ = false;
  std::vector<ExternalDragEnd> external_ends_;
  std::vector<QueuedInput> events_;
  bool layout_events_ = false;
  bool hover_seen_ = false;
  bool list_check_ = false;
  bool read_check_ = false;
  std::vector<OpenUrlRequest> urls_;
  bool motion_live_ = false;
  bool paint_live_ = false;
  bool scroll_live_ = false;
  bool list_retry_ = false;
};

}  // namespace

bool Runtime::frame_step(AppHooks& hooks, double dt, double lead, double tail) {
  return FrameStep(*this, hooks, dt, lead, tail).run();
}

}  // namespace tarn
