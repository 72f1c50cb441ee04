#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/fx_hash.h"
#include "base/rc.h"
#include "base/result.h"
#include "platform/os/open_url.h"
#include "tarn-core/color.h"
#include "tarn-core/instance.h"
#include "tarn-core/live.h"
#include "tarn-core/rect.h"
#include "tarn-core/shape.h"
#include "tarn-layout/store.h"
#include "tarn-motion/follower.h"
#include "tarn-motion/looping.h"
#include "tarn-motion/scene/scene.h"
#include "tarn-text/context.h"
#include "tarn-text/layout/shaped_text.h"
#include "tarn-text/lazy_paragraphs.h"
#include "tarn/el/byte_range.h"
#include "tarn/el/el.h"
#include "tarn/memo/store.h"
#include "tarn/runtime/anchor/placement.h"
#include "tarn/runtime/clipboard/clipboard_requests.h"
#include "tarn/runtime/commit/apply_growth_state.h"
#include "tarn/runtime/commit/commit_reason.h"
#include "tarn/runtime/commit/commit_record.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/modal_record.h"
#include "tarn/runtime/elements/element_entry.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/frame/frame_state.h"
#include "tarn/runtime/frame/retry_state.h"
#include "tarn/runtime/frame/timer_state.h"
#include "tarn/runtime/input/help.h"
#include "tarn/runtime/input/hit.h"
#include "tarn/runtime/input/input_event.h"
#include "tarn/runtime/input/input_record.h"
#include "tarn/runtime/input/keyboard_record.h"
#include "tarn/runtime/input/pointer_input.h"
#include "tarn/runtime/layout_read/layout_events.h"
#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/layout_read/layout_read_record.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/motion/wake_state.h"
#include "tarn/runtime/open_url/open_url.h"
#include "tarn/runtime/paint/paint_record.h"
#include "tarn/runtime/paint/paint_state.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/platform/window_state.h"
#include "tarn/runtime/queries/selection_reads.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/text_fill/text_fill.h"
#include "tarn/runtime/text_fill/text_record.h"
#include "tarn/runtime/tooling/trace_record.h"
#include "tarn/runtime/tree/key_index.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/handlers.h"

namespace tarn {

class AppHooks;
struct ImageAtlas;
class AppView;
struct BuildContext;
struct ClockedFrame;
struct CommitOutput;
class FrameClock;

namespace commit {
enum class RemountAnswer : std::uint8_t;
struct CommitCx;
}  // namespace commit

inline constexpr std::array<Color, 4> kAccentColors = {
    Color{0.0f, 0.194618f, 1.0f, 1.0f},
    Color{0.003035f, 0.23074f, 1.0f, 1.0f},
    Color{0.0f, 0.194618f, 1.0f, 0.5f},
    Color{0.003035f, 0.23074f, 1.0f, 0.5f},
};

// The whole per-window state of the UI runtime; UI thread only. Other
// threads reach it through the wake record alone.
class Runtime {
 public:
  Runtime(float width, float height, float scale, std::uint8_t flag,
          std::unique_ptr<TextContext> text);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Window metrics, at creation and on every size or scale change.
  float set_window_metrics(float width, float height, float scale);
  // The same during an interactive resize.
  void set_window_size_live(float width, float height, float scale);
  std::optional<DragOutRecord> take_pending_drag_out();

  // Frames. One runtime frame for the host: ticks the clock, runs the
  // frame and hands the motion it started to the clock.
  ClockedFrame clocked_frame(FrameClock& frame_clock, AppHooks& hooks, Instant now, bool real_time);
  // One frame for the time that passed, with catch-up steps first when a
  // timer or the settle deadline falls inside it; true when another frame
  // must follow. `lead` moves motion, `tail` only the clock.
  bool run_frame(AppHooks& hooks, double lead, double tail);
  // The work due for the host loop without a presented frame; true when it
  // produced something to show.
  bool host_frame(AppHooks& hooks);
  [[nodiscard]] bool host_needs_frame() const;
  // One frame step: the clock moves by `dt`, motion by `lead`.
  bool frame_step(AppHooks& hooks, double dt, double lead, double tail);
  // The tail of every frame step: motion, finished exits, the paint and
  // what follows it; true when the frame loop must go on.
  bool layout_and_paint(AppHooks& hooks, double tail, bool reveal);
  // The earlier of the first timer deadline and the settle deadline.
  [[nodiscard]] std::optional<double> next_frame_deadline() const;

  // Whether `instant` is at or after the clock origin plus the earlier of
  // the first timer deadline and the settle deadline.
  [[nodiscard]] bool next_deadline_in(std::optional<Instant> instant) const;
  // When the runtime next needs a step: its earliest timer, never sooner
  // than 16.667 ms after its last frame, or its settle deadline.
  [[nodiscard]] std::optional<Instant> next_deadline() const;
  // The instant of a time on the runtime's clock; none before the clock
  // starts or for a time no instant holds.
  [[nodiscard]] std::optional<Instant> instant_at(double seconds) const;
  // The colour a window clears to before drawing, premultiplied.
  [[nodiscard]] Color window_clear_color() const;

  // Handler brackets.
  [[nodiscard]] HandlerCx new_handler_cx() const;
  [[nodiscard]] HandlerCx begin_handler() const;
  struct HandlerEnd {
    bool needs_frame = false;
    std::uint64_t activation = 0;
  };
  HandlerEnd end_handler(AppHooks& hooks, HandlerCx cx, bool changed, bool take_activation);
  // The needs-a-frame test, before anything of the context was applied.
  [[nodiscard]] bool needs_frame(const HandlerCx& cx, bool effective_mode = false) const;

  // Requests.
  void apply_requests(AppHooks& hooks, HandlerCx& cx);
  void set_window_active(AppHooks& hooks, bool active);
  bool refresh_fonts();
  void format_for_trace(std::string_view text);

  // Timers.
  static void schedule_timers(std::vector<double>& deadlines, double base,
                              std::vector<std::chrono::nanoseconds> delays);
  bool fire_due_timers(AppHooks& hooks);
  bool step_timers(AppHooks& hooks);
  void hold_or_schedule_timers(bool hold);
  void release_held_timers();
  [[nodiscard]] double now() const;
  [[nodiscard]] std::optional<std::string_view> live_reason() const;

  // Element queries.
  void answer_element_queries(AppHooks& hooks, HandlerCx& cx);
  struct FoundNode {
    bool found = false;
    std::uint32_t index = 0;
  };
  [[nodiscard]] FoundNode find_node_by_path(std::string_view scope, std::string_view pattern) const;
  [[nodiscard]] std::optional<bool> frame_background_is_dark() const;
  // Whether the node or one of its ancestors plays its exit; the exit
  // cache answers while it is current.
  [[nodiscard]] bool node_in_exit(std::uint32_t index) const;
  // Whether the node and every ancestor have a presence record.
  [[nodiscard]] bool present_with_ancestors(std::uint32_t index) const;
  // Whether the node itself is exiting, in the scene or the presence map.
  [[nodiscard]] bool node_exits_itself(std::uint64_t node_id) const;

  // Input.
  void queue_input_event(InputEvent event);
  bool dispatch_input_event(AppHooks& hooks, InputEvent event, HandlerCx& frame_cx);
  // The input dispatch as the frame step calls it for each queued event.
  bool dispatch_interaction(AppHooks& hooks, const InputEvent& event, HandlerCx& frame_cx);
  void handle_key_press(KeyEvent key, bool fed);
  void focus_set(std::optional<std::string> key, std::uint8_t focus_visible);
  [[nodiscard]] std::optional<std::uint32_t> focused_element() const;
  [[nodiscard]] std::optional<std::uint32_t> find_element_by_path(std::string_view path) const;
  [[nodiscard]] std::optional<std::uint32_t> content_root_index() const;

  // The full build: the view, the key check, flattening and layout, in
  // measure passes, into an output that the apply step installs. The
  // runtime's layout store travels in the output until then.
  void build_and_measure(CommitOutput& out, AppView& view);
  void build_context(BuildContext& out, AppView& view) const;
  // A commit's context: the build context, and the runtime's old nodes,
  // layout store and memo store lent to it until the outcome comes back.
  commit::CommitCx begin_commit(AppView& view);
  // The short road of a frame in which only the virtual lists' windows
  // move: without the view, rows entering a window are built and the rest
  // of the tree moves over. Anything but `Committed` leaves `out` alone.
  commit::RemountAnswer remount_lists(CommitOutput& out, AppView& view);
  // Throws a built output away: what it took over goes back.
  void discard_commit_outcome(CommitOutput output);

  // The commit. One frame's turn from the application's state to a new
  // retained tree: the commit driver makes the output, focus is reconciled
  // with it, and apply installs it. An outermost commit over the budget
  // reports on standard error, at most one line a second.
  void build_and_commit(AppView& view, HandlerCx& cx, CommitReasons reasons);
  // The commit driver: relays out the retained tree when the frame asks
  // only for that and the tree may be reused, else builds in full.
  void commit_view(CommitOutput& out, AppView& view, const HandlerCx& cx, CommitReasons reasons);
  // A window's wake handle: the live registrations are made again for it.
  void attach_window_handle(std::function<void()> waker);
  // The window became active or inactive: the wake handle takes wakes only
  // while active, and the application hears of each change.
  void run_host_hook(AppHooks& hooks, bool active);
  // Builds and measures the view at a size, leaving the retained tree alone.
  void measure_offscreen(AppView& view, float width, float height);
  // Subscribes the window to the live values its nodes show and keeps one
  // registration per value in use by a node of the scene.
  LiveBindingState sync_live_bindings(double now);

  // The node id of the window's elements to their index.
  [[nodiscard]] std::optional<std::uint32_t> node_index_of(std::uint64_t node_id) const;

  // Layout reads. Rectangles in logical points: content coordinates, or
  // with `window` the scroll offsets of the node's containers taken off.
  [[nodiscard]] Rect node_rect(std::uint32_t index, bool window) const;
  [[nodiscard]] LayoutAnswer answer_layout_read(std::string_view key) const;
  [[nodiscard]] NodeListStamp node_list_stamp() const;
  void node_selection_rects(std::uint32_t index, std::uint64_t start, std::uint64_t end,
                            std::vector<Rect>& out) const;
  [[nodiscard]] std::vector<SelectionRange> selection_ranges() const;
  [[nodiscard]] std::vector<Rect> selection_rects() const;
  // Answers the reads again (the runtime's own, or `requests`, over the
  // retained nodes or `tree`) and tells whether an answer or the selection
  // rectangles changed; stores them when they did or when forced.
  bool refresh_reads_changed(const std::vector<LayoutReadRequest>* requests, const ReadTree* tree,
                             bool force);
  // Answers every read the next build sees again, after a commit.
  void refresh_layout_reads();
  // Right after the view was built: while an answer the build read has
  // changed, `rebuild` throws the build away and builds again (twice at
  // most); the table then keeps only the keys the latest build read.
  void settle_layout_reads(CommitOutput& built, const std::function<void(CommitOutput&)>& rebuild);
  // Whether some node now binds a drawn-layout, visibility or live-rectangle
  // handler, after a commit.
  void refresh_layout_observer();
  // Layout events, each queued only when its rectangle moved past half a
  // point from the last report: on_layout_tx (window points) or, with
  // `screen`, on_screen_layout_tx (screen pixels); `quiet` records without
  // events. True when one was queued.
  bool report_layout_changes(bool quiet, bool screen);
  // on_drawn_layout_tx for painted nodes at rest, marked moved-only when
  // their layout is unchanged; while the reads are silent only those.
  bool report_drawn_layouts();
  // on_visible when at least half of a node, or half the visible band when
  // it is larger, comes on or goes off.
  bool report_visibility();

  // The element list's description of the node at `index` this frame, with
  // the part of its text inside the selection; none for a node the motion
  // scene does not know.
  [[nodiscard]] std::optional<ElementEntry> element_entry(std::span<const SelectionRange> selection,
                                                          std::uint32_t index) const;

  // What a developer driver is told of focus, and a navigation key
  // bracketed for it: the focus a key loses is put back unless it lay
  // inside a stage.
  void notify_focus_moved(AppHooks& hooks, std::uint8_t reason);
  void clear_focus_and_notify(AppHooks& hooks);
  void notify_slot_focus(AppHooks& hooks);
  bool navigate_with_feed(AppHooks& hooks, const std::function<bool()>& navigate);

  WindowMetrics metrics;
  RetainedTree tree;
  ScrollServices scroll;
  VirtualListTable lists;
  LayoutReadRecord layout_read;
  MotionState motion;

  // The context handlers left for the next frame.
  HandlerCx pending;

  TraceRecord traces;
  TimerState timers;
  InputRecord input;

  PaintState paint;
  // Diagnostics printed once per (path, kind) pair for the runtime's life.
  std::set<std::pair<std::string, std::string>> warned_once;
  WakeState wake;
  CommitRecord commit;

  LayoutStore layout;
  MemoStore memo;
  TextRecord texts;

  PointerInput pointer;

  FocusState focus_state;
  KeyboardRecord keyboard;
  ModalRecord modal;

  ClipboardRequests clipboard;
  WindowState window;
  UrlOpener url_opener = os::open_with_default_handler;
  FrameState frame_state;

  ActivationState activation;
  PendingReplies pending_replies;

 private:
  double run_catch_up_steps(AppHooks& hooks, double target, double lead_left);

  void commit_zoom(CommitOutput& out, AppView& view, const HandlerCx& cx, CommitReasons reasons);
  void commit_focus(CommitOutput& out, std::optional<std::uint32_t> held,
                    const std::optional<std::string>& focused);
  void update_focused_rows();
  void subscribe_live_values(double now);
  void register_live_value(const LiveRect& cell);

  void adopt_logical_metrics(float width, float height, float scale, bool scale_same);
  void apply_exit_and_window(HandlerCx& cx);
  void apply_keys_and_memo(AppHooks& hooks, HandlerCx& cx);
  void apply_clipboard(HandlerCx& cx);
  void apply_file_dialogs(HandlerCx& cx);
  void apply_text_settings(HandlerCx& cx);
  void apply_focus_and_window(HandlerCx& cx);
  void answer_one_query(AppHooks& hooks, ElementQuery& query, HandlerCx& cx);
  [[nodiscard]] std::optional<std::uint32_t> query_answer(const ElementQuery& query) const;
  void deactivate();
  [[nodiscard]] std::optional<FocusRecord> focus_outside_stages() const;
  [[nodiscard]] bool drawn_at_rest(std::uint32_t index) const;
  [[nodiscard]] Rect drawn_signature(std::uint32_t index) const;
};

}  // namespace tarn
