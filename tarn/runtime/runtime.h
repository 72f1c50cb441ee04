#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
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
#include "tarn/runtime/commit/commit_record.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/elements/element_entry.h"
#include "tarn/runtime/field/caret.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/frame_state.h"
#include "tarn/runtime/input/autoscroll.h"
#include "tarn/runtime/input/keyboard_record.h"
#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/layout_read/layout_events.h"
#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/layout_read/layout_read_record.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/apply_growth_state.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/motion/wake_state.h"
#include "tarn/runtime/open_url/open_url.h"
#include "tarn/runtime/paint/help.h"
#include "tarn/runtime/paint/hit.h"
#include "tarn/runtime/paint/records/paint_record.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/queries/selection_reader.h"
#include "tarn/runtime/queries/selection_reads.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/selection/selection_store.h"
#include "tarn/runtime/text_fill/text_fill.h"
#include "tarn/runtime/text_fill/text_record.h"
#include "tarn/runtime/timers/retry_state.h"
#include "tarn/runtime/timers/timer_state.h"
#include "tarn/runtime/tooling/interaction/commit_reason.h"
#include "tarn/runtime/tooling/interaction/tracker.h"
#include "tarn/runtime/tooling/trace_record.h"
#include "tarn/runtime/tree/key_index.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/selection_report.h"
#include "tarn/runtime/virtual_list/table.h"
#include "tarn/runtime/window_link/window_state.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/handlers.h"

namespace tarn {

class AppHooks;
class RewindTape;
struct ImageAtlas;
struct MemoryClipboard;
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
  // The resize that answers a scale change the host announced, within a
  // point of the size it expected: a repaint, which drops scale-dependent
  // records only for a new scale and relays out, without the full mark,
  // only when the logical size moved.
  float set_window_metrics_rescaled(float width, float height, float scale);
  std::optional<DragOutRecord> take_pending_drag_out();
  // A drag of files from another program, as the window host reports it:
  // its entry, moves, drop and departure, in window points. Each queues
  // its event for the next frame; `drag_over` is true when it queued one.
  void start_external_drag(std::vector<std::filesystem::path> paths, std::optional<Point> point);
  bool drag_over(std::optional<Point> point);
  void end_external_drag(std::vector<std::filesystem::path> paths, std::optional<Point> point);
  void leave_external_drag();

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
  // The height the view's content needs, in window units rounded up to whole
  // device pixels and never below 1, for a window sized to its content. The
  // view is built and measured without committing it.
  [[nodiscard]] float measure_view_extent(AppView& view);
  // Subscribes the window to the live values its nodes show and keeps one
  // registration per value in use by a node of the scene.
  LiveLatchState sync_live_bindings(double now);
  // Whether a live source changed since the last look; takes the marks.
  bool take_live_changes();

  // Sends a finished interaction when it is to be exported, then lets the
  // rollup window close when it is due.
  void send_finished_interaction(FinishedInteraction finished);

  WindowMetrics metrics;
  RetainedTree tree;
  ScrollServices scroll;
  VirtualListTable lists;
  LayoutReadRecord layout_read;
  // Measures interactions while tracing is on; dropping it sends its rollups.
  InteractionTracker interactions;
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
  SelectionStore selection;
  SelectionTracking selection_tracking;
  SelectionReport selection_report;
  AutoscrollRecord autoscroll;
  KeyboardRecord keyboard;
  CaretRecord caret;
  ModalRecord modal;
  // Builds the snapshot handlers read only when one asks; the cache it
  // fills is the runtime's own, whatever handler asked.
  mutable RuntimeSelectionReader selection_reader{RuntimeSelectionRecords{
      tree, paint, motion, modal, metrics, lists, selection, selection_report, commit.count}};

  ClipboardRequests clipboard;
  // With one, the clipboard requests are answered here and nothing reaches
  // the system clipboard.
  std::shared_ptr<MemoryClipboard> memory_clipboard;
  WindowState window;
  UrlOpener url_opener = os::open_with_default_handler;
  FrameState frame_state;

  ActivationState activation;
  PendingReplies pending_replies;
  // Records every frame's element rectangles while attached.
  std::shared_ptr<RewindTape> rewind_tape;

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
  void deactivate();
};

}  // namespace tarn
