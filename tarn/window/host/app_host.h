#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "tarn-core/image_atlas.h"
#include "tarn/file_dialog/file_dialog.h"
#include "tarn/popup_menu/popup_menu_slot.h"
#include "tarn/render/cpu_boot/painter.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/frame/surface_stats.h"
#include "tarn/runtime/input/cursor_apply.h"
#include "tarn/runtime/input/wheel_delivery.h"
#include "tarn/runtime/interaction/drag_ends.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/window_link/window_requests.h"
#include "tarn/tooling/trace/trace_recorder.h"
#include "tarn/window/host/a11y_inbox.h"
#include "tarn/window/host/clipboard_client.h"
#include "tarn/window/host/drag_image.h"
#include "tarn/window/host/ensure_plan.h"
#include "tarn/window/host/first_frame.h"
#include "tarn/window/host/frame_pacing.h"
#include "tarn/window/host/frame_run.h"
#include "tarn/window/host/gpu_window.h"
#include "tarn/window/host/ime_sync.h"
#include "tarn/window/host/resize_expectation.h"
#include "tarn/window/host/surface_replacement.h"
#include "tarn/window/native/cpu_frame.h"
#include "tarn/window/window_host.h"
#include "tarn/window/window_menu.h"
#include "tarn/window/window_spec.h"

namespace tarn {

struct NativeCaption;

namespace host {
// Where a host's window is in its life; the runtime's `WindowState` is
// another record.
enum class WindowState : std::uint8_t { Unshown = 0, Shown = 1, Hidden = 2, Closed = 3 };
}  // namespace host

// The hidden-from-view flags: the window system says the window is
// occluded; a skipped frame found it covered; the occlusion check did.
inline constexpr std::uint8_t kOccluded = 1;
inline constexpr std::uint8_t kCoveredBySkip = 2;
inline constexpr std::uint8_t kCoveredByCheck = 4;

// A size-request event merged into the pending request; `transitions_off`
// keeps a resize's transition disabled.
[[nodiscard]] SizeRequest merge_size_request(std::optional<SizeRequest> pending,
                                             const SizeRequestPayload& event, bool transitions_off);

// What the host's gate answers before a step.
enum class GateKind : std::uint8_t {
  Skip,
  // Lay the view out first, then draw.
  Layout,
  // Only timers are due; the window host never answers it.
  QuietTimer,
  // Draw the frame the record describes.
  Frame,
};

struct Gate {
  GateKind kind = GateKind::Skip;
  HostStepRecord record;
};

// What every operation of one host step sees.
struct GateContext {
  wsys::EventLoop& loop;
  bool urgent = false;
  // A frame is wanted whatever the pacing says.
  bool forced = false;
  // The window system asked for the window to be painted again.
  bool exposed = false;
  std::optional<Instant> step_start;
};

// The host of one application window: it owns the application's hooks
// (and the runtime inside them), the native window once it exists and the
// window's pacing state. Every window of this build is CPU-first: it is
// painted by the CPU boot renderer and copied into the window.
class AppHost final : public WindowHost {
 public:
  struct Counters {
    std::uint64_t turns = 0;
    // Turns that began because a deadline was reached or the loop polls.
    std::uint64_t deadline_turns = 0;
    std::uint64_t user_events = 0;
    std::uint64_t frames = 0;
    std::uint64_t steps = 0;
    // Boxes copied into the window.
    std::uint64_t copies = 0;
    // GPU frames presented as cycle frames.
    std::uint64_t cycle_frames = 0;
    // Of those, the frames the renderer drew alone: the runtime's frame did
    // not run.
    std::uint64_t renderer_alone_frames = 0;
  };
  // How many copied boxes the host's log keeps.
  static constexpr std::size_t kCopyLogLength = 64;

  AppHost(WindowSpec spec, std::unique_ptr<AppHooks> hooks, wsys::Proxy sender, std::uint64_t slot);
  // A runtime that outlives its host reads the steady clock again.
  ~AppHost() override;

  void new_events(wsys::EventLoop& loop, const wsys::StartCause& cause) override;
  [[nodiscard]] std::optional<wsys::Instant> next_wake(wsys::EventLoop& loop) override;
  void resume(wsys::EventLoop& loop) override;
  void user_event(wsys::EventLoop& loop, HostEvent event) override;
  [[nodiscard]] bool owns_window(wsys::WindowId id) const override;
  void window_event(wsys::EventLoop& loop, wsys::WindowId id, wsys::WindowEvent event) override;
  bool about_to_wait(wsys::EventLoop& loop) override;
  void frame_tick(wsys::EventLoop& loop, wsys::Instant now) override;
  [[nodiscard]] bool is_closed() const override { return state_ == host::WindowState::Closed; }
  void on_exit(wsys::EventLoop& loop) override;
  void run_quit_hook(wsys::EventLoop& loop) override;
  void hide(wsys::EventLoop& loop) override;
  void mark_close_requested() override { close_requested_ = true; }
  void dismiss_popups() override;
  [[nodiscard]] bool keep_alive_when_closed() const override {
    return spec_.keep_alive_when_closed;
  }
  [[nodiscard]] const std::string& label() const override { return *spec_.label; }
  [[nodiscard]] HostStatus status(wsys::EventLoop& loop) override;
  bool activate(wsys::EventLoop& loop, bool some_window_showing) override;
  void sync_if_dirty(wsys::EventLoop& loop) override;
  void reopen_window(wsys::EventLoop& loop) override;

  // One host frame: the redraw event's and the late tick's.
  // `forced`: past the pacing of the last frame.
  void run_host_frame(wsys::EventLoop& loop, bool forced = false);
  // A frame of the window: a CPU-first window's goes through the host step.
  void host_frame(wsys::EventLoop& loop, bool urgent, bool forced);
  // The window's frame on the GPU's route or through the host step.
  void draw_window_frame(wsys::EventLoop& loop, bool urgent, bool forced);
  // One gated step: layout, CPU paint, copy into the window, finish; the
  // step's timing, or none when the gate skipped or nothing was painted.
  std::optional<Instant> host_step(wsys::EventLoop& loop, bool urgent, bool forced);
  // The one way the host asks for a redraw.
  void request_window_redraw(wsys::EventLoop& loop);
  // Accessibility: the link to the bridge for a desktop window, what the
  // bridge left in the inbox, and the tree update at the end of a turn.
  void install_a11y(wsys::EventLoop& loop, wsys::WindowId id);
  void accessibility_news(wsys::EventLoop& loop);
  void a11y_turn_end(wsys::EventLoop& loop);
  // The desktop's theme name or animation wish changed: contrast and
  // motion follow, and the accessibility inbox hears of it.
  void desktop_look_changed(wsys::EventLoop& loop, const wsys::EventLoop::DesktopLook& look);

  // The step's operations, in the order `host_step` runs them.
  [[nodiscard]] Gate host_gate(GateContext& cx);
  // Whether the first frame laid out ahead fits the window as it was made
  // and nothing changed since.
  [[nodiscard]] bool laid_out_as_made(const FirstLayoutAhead& ahead, wsys::EventLoop& loop);
  void host_pre_layout(GateContext& cx);
  [[nodiscard]] HostStepRecord host_layout(GateContext& cx);
  void host_prepare(GateContext& cx, const HostStepRecord& record);
  void present_cpu_frame(GateContext& cx, const CpuDamage* damage);
  [[nodiscard]] Instant gpu_first_frame(GateContext& cx, const HostStepRecord& record);
  // A frame of a window that draws on the GPU: the surface step, then a
  // full frame or a cycle frame, drawn into the swap chain and presented.
  void gpu_host_frame(wsys::EventLoop& loop, bool urgent, bool forced);
  // Whether the GPU frame is drawn at all, keeping the surface usable (a
  // new one for a lost device), and which kind of frame it is.
  [[nodiscard]] SurfaceStepOutcome replace_surface(wsys::EventLoop& loop, FrameRun& run);
  // The runtime's frame for a full frame; for a cycle frame the renderer's
  // cycle instead when it stays live.
  [[nodiscard]] HostStepRecord first_frame_build(GateContext& cx);
  [[nodiscard]] HostStepRecord cycle_frame_build(GateContext& cx, FrameRun& run);
  // The bookkeeping of a GPU frame that was not drawn: its acquire or
  // blend switch failed (`quiet` on a cycle frame: the runtime's frame is
  // not run), or the window is not drawable.
  void frame_skipped(wsys::EventLoop& loop, AcquireFailure reason, bool quiet);
  void frame_hidden(wsys::EventLoop& loop);
  // The steps of a GPU frame, in the order `gpu_host_frame` runs them.
  // A full frame's start: the application's size request applied, the
  // retry timer cleared, the surface at the window's size.
  void prepare_full_frame(GateContext& cx, const FrameRun& run);
  // Whether the swap chain blends as the runtime asks; a switch makes it
  // so (false when it could not), counted in the frame.
  [[nodiscard]] bool blend_agrees() const;
  bool switch_blend(FrameRun& run);
  // The swap chain's next texture, or why there is none; the frame's first
  // shows a runtime that has not painted the window it is visible.
  [[nodiscard]] AcquireResult acquire_frame(wsys::EventLoop& loop, FrameRun& run);
  // The frame is built: the retry timer is reset and the window follows
  // what the frame asked of it.
  void seal_frame_timing(wsys::EventLoop& loop);
  // The frame to draw for the texture; none when it would show what the
  // last present did.
  [[nodiscard]] std::optional<WindowFrame> present_frame(Runtime& rt, GpuWindow& gpu,
                                                         const GpuFrameInput& input,
                                                         const HostStepRecord& record,
                                                         gpu::Texture texture, Instant now);
  // Submits and presents the drawn frame, mapping the window before its
  // first present, and marks the frame shown; the present's instant, none
  // when the device was lost with it.
  std::optional<Instant> present_swap_chain(GateContext& cx, const FrameRun& run,
                                            WindowFrame frame);
  // The bookkeeping of a presented frame: the clocks, the trace, the
  // counts, the observer, the present record and the next frame's pacing.
  void after_present(GateContext& cx, Instant presented, const HostStepRecord& record);
  // The runtime's cursor and IME state go to the window, and the window
  // requests of the frame's handlers are carried out.
  void sync_window_after_frame(wsys::EventLoop& loop);
  void start_gpu_window(wsys::EventLoop& loop);
  // The window's size for its GPU surface, each side at least 1.
  [[nodiscard]] wsys::PhysicalSize gpu_window_size() const;
  // A window whose device was lost draws again on a new one, made now or
  // when a failed attempt's retry is due; false when it has none yet.
  // After three failed attempts, or three replacements whose frames never
  // reached the screen, the window draws on the CPU.
  bool replace_gpu_window(wsys::EventLoop& loop);
  // A surface that could not be replaced: the message goes to standard
  // error after "tarn: " and to the window's record, and the window falls
  // back to the CPU.
  void report_surface_failure(wsys::EventLoop& loop, const std::string& message);
  // The hand-over of a CPU-first window to the GPU: the start on its
  // thread (`below_normal` for a background start), the adoption of what
  // it built, the commit once a hand-over frame is done, and the way back
  // to the CPU with a retry.
  // `video_needs_gpu`: the painter declined a frame for its video.
  void start_gpu(wsys::EventLoop& loop, bool below_normal, bool video_needs_gpu = false);
  void adopt_started_gpu(wsys::EventLoop& loop);
  void hand_over_to_gpu(wsys::EventLoop& loop);
  void handover_failed(wsys::EventLoop& loop, const std::string& reason, std::uint8_t attempt);
  // The loop turn's watch over a start or a hand-over that stalls.
  void gpu_watchdog(wsys::EventLoop& loop);
  [[nodiscard]] const FrameMode* frame_mode() const { return window_ ? &window_->mode : nullptr; }
  // A frame that reached the window.
  void count_present(wsys::EventLoop& loop);
  std::optional<Instant> host_finish(GateContext& cx, Instant timing, const HostStepRecord& record);
  // The native trace: made at the first presented frame, then one line
  // per presented frame; with a frame count the window closes after it.
  void install_native_trace(wsys::EventLoop& loop, Instant first_present);
  void record_trace_frame(GateContext& cx, Instant submitted);

  [[nodiscard]] host::WindowState state() const { return state_; }
  [[nodiscard]] std::optional<wsys::WindowId> window_id() const;
  [[nodiscard]] const WindowPacing* pacing() const { return window_ ? &window_->pacing : nullptr; }
  [[nodiscard]] WindowPacing* pacing() { return window_ ? &window_->pacing : nullptr; }
  [[nodiscard]] const Counters& counters() const { return counters_; }
  [[nodiscard]] bool close_requested() const { return close_requested_; }
  [[nodiscard]] std::uint8_t view_flags() const { return view_flags_; }
  [[nodiscard]] const std::optional<SizeRequest>& size_request() const { return size_request_; }
  [[nodiscard]] const std::optional<WindowPlacement>& placement() const { return placement_; }
  [[nodiscard]] AppHooks& hooks() { return *hooks_; }
  [[nodiscard]] FirstFrameState& first_frame() { return first_frame_; }
  // The CPU frame of the window; none before the window exists.
  [[nodiscard]] const CpuFrame* cpu_frame() const;
  // The latest boxes copied into the window, oldest first.
  [[nodiscard]] const std::deque<wsys::PixelBox>& copied_boxes() const { return copies_; }
  [[nodiscard]] bool window_mapped() const { return window_ && window_->mapped; }
  // The window's GPU side while it draws on the GPU.
  [[nodiscard]] GpuWindow* gpu_window() { return window_ ? window_->gpu.get() : nullptr; }
  [[nodiscard]] std::uint8_t post_first_frame_stage() const { return post_first_frame_stage_; }

 private:
  struct Window {
    wsys::WindowId id;
    WindowPacing pacing;
    std::unique_ptr<CpuFrame> cpu;
    // Set while the window draws on the GPU, or hands over to it; once the
    // GPU presents, the CPU frame only keeps the window's show state.
    std::unique_ptr<GpuWindow> gpu;
    bool mapped = false;
    // The client size the window system last reported.
    wsys::PhysicalSize size;
    WindowCursorState cursor;
    FrameMode mode = frame_mode::CpuBoot{};
    // A window whose GPU surface is being replaced: its attempts since a
    // frame last reached the screen, and a retry that waits.
    SurfaceReplacement replacement;
    // A window event other than a redraw came since the last GPU frame:
    // the next one is full.
    bool needs_check = false;
  };

  // Runs the work inside the application's enter and leave hooks, unless
  // an operation of this host already did (hooks_bracket.h).
  class Bracket;
  friend class Bracket;
  friend HostStepRecord first_frame_layout(AppHost& host, wsys::EventLoop& loop);
  friend std::optional<CpuDamage> cpu_first_frame(AppHost& host, wsys::EventLoop& loop);
  friend void first_frame_after_present(AppHost& host, wsys::EventLoop& loop);
  friend void probe_monitor_refresh(AppHost& host, wsys::EventLoop& loop, bool skip);

  // The hand-over's side of the gate: false when the step waits for the
  // GPU's frame; `needs_gpu_frame` when a hand-over frame is to be drawn.
  bool hand_over_gate_allows(GateContext& cx, bool& needs_gpu_frame);
  // The runtime's atlases are uploaded again to a new renderer, and its
  // cache layers painted again.
  void forget_gpu_uploads();
  // The CPU paints on alone: the masks the GPU filled are filled again on it.
  void return_glyph_fills_to_cpu();
  // Lets go of the CPU frame's bitmap at the commit, counting its drift
  // from the GPU's frame when a readback was made.
  void release_cpu_frame(std::optional<HandOverReadback> readback);
  [[nodiscard]] bool first_frame_finished() const;
  // Tells the window's frame observer, if it has one, of a frame, with the
  // frame's start and build time when known.
  void notify_frame_observer(FrameEventKind kind, Instant a, Instant b,
                             std::optional<HostStepRecord> timing);
  // The observer, if any, is told the refresh rate of the monitor the
  // window is on now.
  void observe_refresh_rate(wsys::EventLoop& loop);
  // A running start learns whether the UI still moves, which holds its
  // adoption back.
  void share_motion_with_gpu_start(bool in_motion);
  // Creates or shows the window by the plan its condition calls for.
  void ensure_window(wsys::EventLoop& loop, bool activate);
  void run_ensure_step(wsys::EventLoop& loop, PlanStep step, bool activate);
  // Creates the window; a failure is reported on the error stream.
  void report_create_failure(wsys::EventLoop& loop, bool activate);
  void make_visible(wsys::EventLoop& loop, bool activate);
  // Makes the native window, hidden, with its CPU frame, and paints,
  // copies and shows its first frame; the failure text otherwise.
  base::Result<void> create_window(wsys::EventLoop& loop, bool activate);
  // The runtime takes the window's size and scale, appearance and input
  // settings, and hears that its window is open.
  void open_runtime_to_window(wsys::EventLoop& loop, wsys::PhysicalSize size, double scale);
  // Lays the first frame out before the window is made, the runtime
  // opened to the window the loop foretells.
  void lay_out_ahead(wsys::EventLoop& loop, const wsys::WindowAttributes& attributes);
  // A window that may start the GPU later opens its connection ahead.
  [[nodiscard]] bool may_start_gpu() const;
  void open_gpu_connection_ahead(wsys::EventLoop& loop);
  // The runtime follows a window that came out otherwise than foretold.
  void follow_made_window(wsys::EventLoop& loop, const wsys::NewWindowMetrics& made);
  void fit_to_content();
  void cloak_event(wsys::EventLoop& loop, const CloakInput& input);
  void map_window(wsys::EventLoop& loop);
  // Brings the native window in line with what the application's handlers
  // asked of it since the last time: its title, the maximise and
  // full-screen toggles, a close or a quit.
  void apply_window_state(wsys::EventLoop& loop);
  // One request pass: the runtime's close request, else its minimise, then
  // the size request and the pop-up menus; whether handlers asked for a
  // close or a minimise again while it ran. False also when the window
  // closed or the loop ends.
  bool request_pass(wsys::EventLoop& loop);
  // Runs the application's queued requests and takes what its link record
  // holds; `woken` when another thread woke the window.
  void sync_window(wsys::EventLoop& loop, bool woken);
  // The size asked for, within the window's limits, and a place that keeps
  // the window on its monitor or centres it there.
  void apply_size_request(wsys::EventLoop& loop);
  // Moves the window to a screen position, which replaces a placement.
  void move_window(wsys::EventLoop& loop, wsys::PhysicalPosition at);
  // Sizes and moves the window as its placement record says, on the
  // monitor the record picks.
  void apply_placement(wsys::EventLoop& loop);
  // The runtime learns where the window's client area now is; a change
  // asks for a frame, which reports it to the screen layout handlers.
  void refresh_origin(wsys::EventLoop& loop);
  // A drawn frame leaves memory for the next trim to give back; a GPU
  // window gives it back a while after its last frame.
  void note_frame_drawn(Instant frame_time);
  // Gives back what a window that is not drawn holds: now, unless nothing
  // was drawn since the last such trim, or once when its deadline is due.
  void trim_gpu_memory(wsys::EventLoop& loop, TrimKind kind);
  // Sets or clears a hidden-from-view flag of a shown window and tells the
  // runtime whether it is seen.
  void set_view_flags(wsys::EventLoop& loop, std::uint8_t flag, bool set);
  // Asks the window system whether the window is covered, unless pointer
  // activity holds the question back, and keeps the covered flag in step.
  void check_occlusion(wsys::EventLoop& loop);
  // Pointer activity holds the occlusion question back and shows the
  // window is seen; moves, resizes and focus start its timer again.
  void occlusion_event(wsys::EventLoop& loop, const wsys::WindowEvent& event);
  // The window system's own word on whether the window can be seen.
  void occluded(wsys::EventLoop& loop, bool hidden);
  // The loop handler quits every window and ends the loop.
  void request_quit(bool relaunch);
  void make_invisible(wsys::EventLoop& loop);
  void destroy_native_window(wsys::EventLoop& loop);
  void log_copy(const CpuCopy& copy);
  void start_of_turn_timers(wsys::EventLoop& loop, const wsys::StartCause& cause);
  void first_frame_timer_turn(wsys::EventLoop& loop);
  void timer_turn(wsys::EventLoop& loop);
  void finish_first_frame(wsys::EventLoop& loop);
  // File dialogs asked for while nothing of the window has shown are
  // refused.
  void refuse_hidden_dialogs();
  // The readiness report, then the background GPU start, each at an end
  // of turn with no input pending; whether the next turn polls.
  bool post_first_frame_work(wsys::EventLoop& loop);
  // The GPU should start now: the window's retry test, for a window the
  // GPU can draw.
  [[nodiscard]] bool gpu_start_due(wsys::EventLoop& loop) const;
  [[nodiscard]] wsys::PhysicalSize client_size(wsys::EventLoop& loop) const;
  [[nodiscard]] const Runtime& runtime_view() const;
  void hide_window(wsys::EventLoop& loop);
  void drop_pending_minimise();
  // A minimise held while the window was not on the screen.
  void apply_held_minimise(wsys::EventLoop& loop);
  // The close button's close and the one the application asks for.
  void close_window(wsys::EventLoop& loop);
  // Whether a close hides the window now rather than closing it.
  [[nodiscard]] bool hides_on_close() const {
    return spec_.hide_on_close && (!spec_.hide_on_close_while || spec_.hide_on_close_while());
  }
  void resized(wsys::EventLoop& loop, wsys::PhysicalSize size);
  // Onto a monitor of another scale: drawn at that scale.
  void moved(wsys::EventLoop& loop);
  // The loop answers the new scale already; the window keeps its logical
  // size.
  void scale_factor_changed(wsys::EventLoop& loop, double scale);
  // The runtime takes the window's new client size and the window's scale.
  void set_metrics(wsys::EventLoop& loop, wsys::PhysicalSize size, MetricsCall call);
  // The frame at the window's new size, before the loop waits again.
  void follow_resize(wsys::EventLoop& loop);
  void focused(wsys::EventLoop& loop, bool gained);
  void theme_changed(wsys::EventLoop& loop, bool dark);
  void ime_input(wsys::EventLoop& loop, const wsys::ImeEvent& event);
  void key_input(wsys::EventLoop& loop, const wsys::KeyEvent& event);
  void cursor_moved(wsys::EventLoop& loop, wsys::window_event::CursorMoved at);
  void mouse_input(wsys::EventLoop& loop, const wsys::window_event::MouseInput& input);
  void mouse_wheel(wsys::EventLoop& loop, const wsys::window_event::MouseWheel& wheel);
  void cursor_left(wsys::EventLoop& loop);
  void touch(wsys::EventLoop& loop, const wsys::window_event::Touch& touch);
  // A drag of files from another program: the runtime hears it in points.
  void file_drag(wsys::EventLoop& loop, const wsys::window_event::FileDrag& drag);
  // A drag-out the runtime armed goes to the loop, which runs it; its end
  // reaches the runtime at the next window event.
  void start_drag_out(wsys::EventLoop& loop, DragOutRecord record);
  void take_drag_out_ends();
  // The element as the last CPU frame showed it, with the press point as
  // its hot spot; none while the GPU draws the window.
  // The element's pixels of the current frame, CPU- or GPU-drawn.
  [[nodiscard]] std::optional<ExportedDragImage> render_drag_image(const DragOutRecord& record);
  [[nodiscard]] std::optional<wsys::DragPicture> drag_picture(const DragOutRecord& record);
  [[nodiscard]] bool follows_touch() const;
  void gesture(wsys::EventLoop& loop, GestureKind kind, float amount, wsys::TouchPhase phase);
  // Mirrors the native caption into the runtime; a change asks for a frame.
  bool sync_caption(wsys::EventLoop& loop);
  bool sync_caption_with(NativeCaption native);
  // Whether a press at `p` (logical) is on the caption strip, where the
  // window manager moves the window or shows its menu.
  [[nodiscard]] bool on_caption_strip(Point p) const;
  // A primary press on the caption strip moves the window, or a second
  // one in reach toggles maximise; true when it did either.
  bool caption_press(wsys::EventLoop& loop, Point p);
  bool caption_drag(wsys::EventLoop& loop, Point p);
  bool caption_release(wsys::EventLoop& loop);
  bool caption_menu_click(wsys::EventLoop& loop, bool pressed);
  // The window manager's window menu, else the window's own pop-up, at the
  // window point; with none, below the caption's start, as a key opens it.
  void show_window_menu_at(wsys::EventLoop& loop, std::optional<Point> at);
  // Delivers a finished menu and shows the next request; `wait` lets a
  // request anchored to an element wait for a due rebuild. Whether either
  // happened. A keyboard move or resize the window menu chose starts.
  bool popup_menus(wsys::EventLoop& loop, bool wait);
  // Shows the pending file dialog over the shown window and hands a
  // finished one's answer to its handler; whether either happened.
  bool file_dialogs(wsys::EventLoop& loop);
  // Closes the window's file dialog and answers every request waiting for
  // one: the window hides or goes.
  void close_file_dialogs();
  void runtime_wake(wsys::EventLoop& loop);
  // The clipboard's side of a turn: the handlers' requests go to the
  // clipboard thread, its replies come back as input.
  void service_clipboard();
  void drain_clipboard(wsys::EventLoop& loop);
  // The cursor the runtime wants now goes to the window; unchanged, no call.
  void update_cursor(wsys::EventLoop& loop);
  // The window's IME follows the focused field.
  void sync_window_ime(wsys::EventLoop& loop);
  void publish_shown();
  [[nodiscard]] bool shown() const { return window_ && state_ == host::WindowState::Shown; }
  // Shown and mapped: its first frame is in.
  [[nodiscard]] bool on_screen() const { return shown() && window_->mapped; }

  WindowSpec spec_;
  // The pictures of the window's elements; it outlives the runtime that
  // borrows it.
  ImageAtlas images_;
  std::unique_ptr<AppHooks> hooks_;
  wsys::Proxy sender_;
  std::uint64_t slot_;
  std::optional<Window> window_;
  // The window's link to the accessibility bridge, once it is made.
  std::unique_ptr<A11yLink> a11y_;
  host::WindowState state_ = host::WindowState::Unshown;
  std::uint64_t hidden_order_ = 0;
  bool started_ = false;
  bool in_hooks_ = false;
  bool created_once_ = false;
  bool close_requested_ = false;
  bool open_inactive_ = false;
  bool frame_pending_ = true;
  // A redraw was asked through the gate since the last laid-out frame; the
  // frame log's reason for it.
  bool frame_asked_ = false;
  // The window took a new size this turn; its frame is drawn by the turn's
  // end.
  ResizeFrame resize_frame_ = ResizeFrame::None;
  std::uint8_t view_flags_ = 0;
  std::optional<std::pair<float, float>> min_override_;
  // The size and place asked for, until the window carries them out.
  std::optional<SizeRequest> size_request_;
  // The last placement on a monitor, or the position the window was last
  // moved to; one replaces the other.
  std::optional<WindowPlacement> placement_;
  std::optional<wsys::PhysicalPosition> requested_position_;
  ResizeExpectation resize_expectation_;
  WindowHandle::Attachment attachment_;
  Counters counters_;
  FirstFrameState first_frame_{std::chrono::steady_clock::now()};
  SurfaceStats stats_;
  // 1: the readiness report is due; 2: what follows it.
  std::uint8_t post_first_frame_stage_ = 0;
  bool first_copy_done_ = false;
  bool shown_once_ = false;
  std::deque<wsys::PixelBox> copies_;
  // Where the loop leaves the ends of this window's drags out; shared with
  // the end callbacks, which may outlive the host.
  std::shared_ptr<std::vector<ExternalDragEnd>> drag_out_ends_ =
      std::make_shared<std::vector<ExternalDragEnd>>();
  // The modifier keys held, as the window last reported them.
  std::uint32_t modifiers_ = 0;
  // Where the pointer last moved, in the window's pixels: a button carries
  // no position of its own.
  wsys::window_event::CursorMoved cursor_;
  // The window's picture cursors, built once per picture and scale.
  CursorCache cursors_;
  // Pairs the caption presses that make a double press.
  PressTracker caption_presses_;
  // A primary press on the caption strip, where it went down: the window
  // manager's move starts only once the pointer has gone past the drag
  // threshold, so a click or a double click leaves no move running.
  std::optional<Point> caption_drag_from_;
  // The move was handed to the window manager and its release has not
  // come to the window yet.
  bool caption_moving_ = false;
  // A secondary press on the caption strip waits for its release.
  bool caption_menu_pressed_ = false;
  ImeSync ime_;
  PopupMenuHost popups_;
  ClipboardClient clipboard_;
  // The portal's file dialog over this window, at most one at a time.
  file_dialog::FileDialogSlot file_dialog_;
  KeyboardGrabCell keyboard_grab_ = std::make_shared<std::optional<wsys::KeyboardMoveResize>>();
  // Declared last: it ends, with its report, before the rest goes.
  std::unique_ptr<TraceRecorder> trace_;
  Instant trace_start_;
  std::uint64_t traced_frames_ = 0;
  std::uint64_t observed_frames_ = 0;
  // The refresh rate of the window's monitor the observer is told, as the
  // last GPU frame's preparation read it.
  std::optional<double> observed_refresh_hz_;
};

// Un-maximises a maximised window; maximises another one when the window
// offers the maximise button.
void toggle_maximize(wsys::EventLoop& loop, wsys::WindowId id, bool can_maximise);

// Builds a window's host from its declaration and the application's hooks; the
// native window comes at the loop's resume.
[[nodiscard]] std::unique_ptr<AppHost> open_window(WindowSpec spec, std::unique_ptr<AppHooks> hooks,
                                                   wsys::Proxy sender, std::uint64_t slot);

}  // namespace tarn
