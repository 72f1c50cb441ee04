#include "tarn/window/host/app_host.h"

#include "platform/atspi/bridge.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <variant>

#include "base/fatal.h"
#include "tarn-core/trace.h"
#include "tarn/runtime/frame/caption_sync.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/frame/popup_menu_answers.h"
#include "tarn/runtime/frame/wheel_entries.h"
#include "tarn/runtime/input/file_dialog_answer.h"
#include "tarn/runtime/input/host_keys.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/input/wheel_delivery.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tooling/readiness_file.h"
#include "tarn/window/host/ensure_plan.h"
#include "tarn/window/host/ime_input.h"
#include "tarn/window/host/popup_menu_pump.h"
#include "tarn/window/host/rescaled_size.h"
#include "tarn/window/host/resize_expectation.h"
#include "tarn/window/host/size_placement.h"
#include "tarn/window/host/system_theme.h"
#include "tarn/window/key_input.h"
#include "tarn/window/monitors.h"
#include "tarn/window/run_on_runtime.h"
#include "tarn/window/window_cursor_sink.h"
#include "tarn/window/window_menu.h"

namespace tarn {

namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

// The process-wide count of hides; a larger value is a later hide.
std::atomic<std::uint64_t> hides{0};

const Runtime& runtime_of(const AppHooks& hooks) {
  const Runtime* runtime = hooks.runtime();
  if (runtime == nullptr) base::fatal("the application hooks hold no runtime");
  return *runtime;
}

}  // namespace

class AppHost::Bracket {
 public:
  explicit Bracket(AppHost& host) : host_(host) {
    entered_ = !host_.in_hooks_ && host_.hooks_->enter();
    if (entered_) host_.in_hooks_ = true;
  }
  ~Bracket() {
    if (!entered_) return;
    host_.hooks_->leave();
    host_.in_hooks_ = false;
  }
  Bracket(const Bracket&) = delete;
  Bracket& operator=(const Bracket&) = delete;

 private:
  AppHost& host_;
  bool entered_ = false;
};

SizeRequest merge_size_request(std::optional<SizeRequest> pending, const SizeRequestPayload& event,
                               bool transitions_off) {
  SizeRequest merged;
  if (event.kind == 1) {
    merged.kind = 1;
    merged.width = event.width;
    merged.height = event.height;
    merged.animate = event.animate;
    merged.transition = event.animate == 1 && !transitions_off;
    merged.transition_seconds = 0.3;
  } else if (pending) {
    merged = *pending;
  } else {
    merged.width = event.width;
    merged.height = event.height;
  }
  merged.center = (pending && pending->center) || event.center;
  return merged;
}

AppHost::AppHost(WindowSpec spec, std::unique_ptr<AppHooks> hooks, wsys::Proxy sender,
                 std::uint64_t slot)
    : spec_(std::move(spec)),
      hooks_(std::move(hooks)),
      sender_(std::move(sender)),
      slot_(slot),
      stats_(surface_stats_new(*spec_.label, std::chrono::steady_clock::now())),
      // The clipboard thread wakes the window as any other thread does.
      clipboard_(new_clipboard_client([sender = sender_, slot] {
        sender.send(
            std::make_unique<PostedHostEvent>(HostEvent{HostEventKind::RuntimeWake, slot, {}}));
      })) {
  // The variable is not read when the window declares it.
  open_inactive_ = spec_.open_inactive || std::getenv("TARN_OPEN_INACTIVE") != nullptr;
  min_override_ = spec_.min_size_fallback
                      ? std::optional(std::pair{spec_.min_size_fallback->width,
                                                spec_.min_size_fallback->height})
                      : std::nullopt;
  if (spec_.fit_content) fit_to_content();
  attachment_ = spec_.handle.attach(sender_, slot_);

  // Waking the runtime posts a runtime wake for this host; a loop that has
  // ended drops it.
  run_on_runtime(*hooks_, [sender = sender_, slot](Runtime& runtime, AppHooks&) {
    runtime.attach_window_handle([sender, slot] {
      sender.send(
          std::make_unique<PostedHostEvent>(HostEvent{HostEventKind::RuntimeWake, slot, {}}));
    });
  });
  run_on_runtime(*hooks_,
                 [](Runtime& runtime, AppHooks& app) { runtime.run_host_hook(app, false); });
}

AppHost::~AppHost() {
  if (a11y_) remove_a11y_link(*a11y_);
  if (Runtime* runtime = hooks_->runtime_mut()) runtime->motion.clock_source = nullptr;
}

// A window sized to its content opens as tall as its view measures, kept
// within its limits; the minimum it keeps afterwards is the one it opened
// with, so a later size request cannot shrink it below a fit the window
// never had.
void AppHost::fit_to_content() {
  const SizeLimits limits = size_request_limits(
      spec_.min_size, spec_.min_size_fallback.value_or(kFitContentMinimum), spec_.max_size);
  min_override_ = std::pair{limits.min.width, limits.min.height};
  // The content-sized runtime lays its root out at the content's height,
  // not the window's.
  const float extent = run_on_runtime(*hooks_, [](Runtime& runtime, AppHooks& app) {
    runtime.metrics.follow_size = 1;
    return runtime.measure_view_extent(app);
  });
  spec_.size = clamp_requested_size({spec_.size.width, extent}, limits);
  run_on_runtime(*hooks_, [size = spec_.size](Runtime& runtime, AppHooks&) {
    (void)runtime.set_window_metrics(size.width, size.height, 1.0f);
  });
}

std::unique_ptr<AppHost> open_window(WindowSpec spec, std::unique_ptr<AppHooks> hooks,
                                     wsys::Proxy sender, std::uint64_t slot) {
  return std::make_unique<AppHost>(std::move(spec), std::move(hooks), std::move(sender), slot);
}

std::optional<wsys::WindowId> AppHost::window_id() const {
  if (!window_) return std::nullopt;
  return window_->id;
}

void AppHost::publish_shown() {
  spec_.handle.publish_shown(shown());
}

const Runtime& AppHost::runtime_view() const {
  return runtime_of(*hooks_);
}

const CpuFrame* AppHost::cpu_frame() const {
  return window_ ? window_->cpu.get() : nullptr;
}

void AppHost::new_events(wsys::EventLoop& loop, const wsys::StartCause& cause) {
  const Bracket bracket(*this);
  ++counters_.turns;
  const bool deadline_turn = std::holds_alternative<wsys::ResumeTimeReached>(cause) ||
                             std::holds_alternative<wsys::Poll>(cause);
  if (deadline_turn) ++counters_.deadline_turns;
  stats_.count(SurfaceCounter::LoopTurns);
  (void)surface_stats_report(stats_, loop.now());
  start_of_turn_timers(loop, cause);
  if (deadline_turn) timer_turn(loop);
  drain_clipboard(loop);
}

void AppHost::start_of_turn_timers(wsys::EventLoop& loop, const wsys::StartCause&) {
  if (!window_) return;
  cloak_event(loop, {CloakEvent::Tick, loop.now(), false});
  WindowPacing& pacing = window_->pacing;
  if (pacing.delayed_redraw.state == SettleDeadline::State::Armed &&
      pacing.delayed_redraw.deadline <= loop.now()) {
    pacing.delayed_redraw.state = SettleDeadline::State::Fired;
    request_window_redraw(loop);
  }
  first_frame_timer_turn(loop);
  // The pacing deadline of the last frame, or a paint retry, is due.
  if (pacing.retry.deadline && *pacing.retry.deadline <= loop.now()) {
    pacing.retry.deadline.reset();
    if ((view_flags_ & kCoveredBySkip) != 0) set_view_flags(loop, kCoveredBySkip, false);
    if (state_ == host::WindowState::Shown) request_window_redraw(loop);
  }
  trim_gpu_memory(loop, TrimKind::WhenDue);
  const std::optional<Instant> occlusion = window_->pacing.occlusion_timer.deadline();
  if (occlusion && *occlusion <= loop.now() && shown() && view_flags_ != 0) check_occlusion(loop);
  if (state_ != host::WindowState::Shown &&
      pacing.hidden_refresh.state == HiddenRefresh::State::Pending &&
      loop.now() >= add_to_instant(pacing.hidden_refresh.at, std::chrono::milliseconds(250))) {
    pacing.hidden_refresh.state = HiddenRefresh::State::Done;
    request_window_redraw(loop);
  }
}

// A first frame that the window waits for to show is asked for every
// 16 ms until the timer's end, when the window shows if the frame was
// ready and the handle says so if not.
void AppHost::first_frame_timer_turn(wsys::EventLoop& loop) {
  FirstFrameTimer& timer = window_->pacing.first_frame;
  const bool stepping = timer.phase == FirstFrameTimer::Phase::Armed ||
                        (timer.phase == FirstFrameTimer::Phase::Finished && timer.step);
  if (!stepping || !timer.step || *timer.step > loop.now()) return;
  if (timer.end > loop.now()) {
    (void)timer.apply(
        {FirstFrameTimer::Event::Step, add_to_instant(loop.now(), std::chrono::milliseconds(16))});
    request_window_redraw(loop);
    return;
  }
  const bool quiet = timer.quiet;
  if (first_frame_expire(timer)) {
    ensure_window(loop, false);
    request_window_redraw(loop);
    publish_shown();
  } else if (!quiet) {
    spec_.handle.set_message("launcher first frame was not ready within two seconds");
  }
}

void AppHost::timer_turn(wsys::EventLoop& loop) {
  const auto due = runtime_of(*hooks_).next_deadline();
  if (!due || *due > loop.now()) return;
  // Without a window that shows, the runtime's timers run without a
  // paint.
  if (!shown()) {
    (void)run_on_runtime(*hooks_, loop_turn_frame_step);
    return;
  }
  WindowPacing& pacing = window_->pacing;
  const FirstFrameTimer& first = pacing.first_frame;
  const bool first_frame_idle = first.phase == FirstFrameTimer::Phase::Idle ||
                                (first.phase == FirstFrameTimer::Phase::Finished && !first.step);
  const bool paced = pacing.retry.deadline && *pacing.retry.deadline > loop.now();
  if (loop.is_minimized(window_->id) || (paced && first_frame_idle)) {
    run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) { (void)rt.host_frame(app); });
    return;
  }
  if (input_ready_overdue(pacing.input_ready, loop.now())) {
    pacing.input_ready = loop.now();
    run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) { (void)rt.host_frame(app); });
    return;
  }
  // A window that has presented before lets the runtime say whether the
  // timers need a frame: a poll that changes nothing is served without
  // one, so an idle window sleeps until its next timer.
  if (counters_.frames > 0) {
    const IdleProbe probe = run_on_runtime(*hooks_, idle_probe);
    if (probe == IdleProbe::Idle && !runtime_of(*hooks_).host_needs_frame()) {
      run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) { rt.hold_or_schedule_timers(false); });
      return;
    }
  }
  if (!pacing.input_ready) pacing.input_ready = loop.now();
  pacing.redraw_asked = true;
  request_window_redraw(loop);
}

std::optional<wsys::Instant> AppHost::next_wake(wsys::EventLoop& loop) {
  return next_wake_of(pacing(), shown(), runtime_of(*hooks_).next_deadline(), loop.now());
}

void AppHost::resume(wsys::EventLoop& loop) {
  const Bracket bracket(*this);
  if (!started_) {
    // The runtime's clock starts with the loop and reads the loop's clock:
    // its timers and deadlines are instants of the loop from here on. A
    // runtime anchored before keeps the clock it was anchored on.
    const Instant start = loop.now();
    first_frame_.frame_clock = FrameClock(start);
    run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
      if (runtime.motion.clock_anchor) return;
      runtime.motion.clock_anchor = start;
      runtime.motion.clock_source = [&loop] { return loop.now(); };
    });
    if (spec_.create_on_resume) ensure_window(loop, !open_inactive_);
    started_ = true;
  }
  // Requests queued before the window was there run now.
  (void)hooks_->run_requests();
  publish_shown();
}

bool AppHost::owns_window(wsys::WindowId id) const {
  return window_ && window_->id == id;
}

void AppHost::ensure_window(wsys::EventLoop& loop, bool activate) {
  if (state_ == host::WindowState::Closed) return;
  const WindowCondition condition{window_.has_value(), state_ == host::WindowState::Shown,
                                  view_flags_ != 0, window_ && loop.is_minimized(window_->id)};
  const ShowMode mode = activate ? ShowMode::Activate : ShowMode::Quiet;
  for (const PlanStep& step : ensure_window_plan(mode, condition))
    run_ensure_step(loop, step, activate);
}

void AppHost::run_ensure_step(wsys::EventLoop& loop, PlanStep step, bool activate) {
  switch (step.step) {
    case EnsureStep::MarkActive:
      run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) {
        if (rt.window.accents == kAccentColors) return;
        rt.window.accents = kAccentColors;
        rt.commit.dirty = 1;
      });
      break;
    case EnsureStep::TellNotVisible:
      run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) { rt.run_host_hook(app, false); });
      break;
    case EnsureStep::Place:
      apply_placement(loop);
      break;
    // The present counters are the GPU window's.
    case EnsureStep::ResetPresents:
      break;
    case EnsureStep::Create:
      report_create_failure(loop, activate);
      break;
    case EnsureStep::MakeVisible:
      make_visible(loop, activate);
      if (step.arg && window_->mapped) loop.focus_window(window_->id);
      break;
    case EnsureStep::Unminimize:
      loop.set_minimized(window_->id, false);
      break;
    case EnsureStep::MarkRepaint:
      frame_pending_ = true;
      break;
    case EnsureStep::MarkShown:
      state_ = host::WindowState::Shown;
      view_flags_ = 0;
      run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks& app) { rt.run_host_hook(app, step.arg); });
      break;
    case EnsureStep::ScheduleTimers:
      run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) { rt.hold_or_schedule_timers(false); });
      break;
    case EnsureStep::Focus:
      if (window_->mapped) loop.focus_window(window_->id);
      break;
    case EnsureStep::Redraw:
      request_window_redraw(loop);
      break;
    case EnsureStep::RedrawUnlessPending:
      if (!frame_pending_) request_window_redraw(loop);
      break;
  }
}

void AppHost::report_create_failure(wsys::EventLoop& loop, bool activate) {
  if (auto made = create_window(loop, activate); !made) {
    std::fprintf(stderr, "tarn: could not create the window %s\n", made.error().c_str());
  }
}

// Shown again: the window takes a whole copy of the next frame, and maps
// once it is in.
void AppHost::make_visible(wsys::EventLoop& loop, bool activate) {
  if (window_->cpu && window_->cpu->copy_state == CopyState::Whole) {
    window_->cpu->copy_state = CopyState::WaitsWhole;
  }
  if (window_->cpu && window_->cpu->show_pending != ShowPending::Shown) {
    window_->cpu->show_pending = activate ? ShowPending::Activate : ShowPending::Quiet;
  } else {
    map_window(loop);
  }
}

void AppHost::map_window(wsys::EventLoop& loop) {
  if (!window_ || window_->mapped) return;
  // SDL returns once the server reports the window mapped: a copy before
  // that would be dropped.
  loop.set_visible(window_->id, true);
  window_->mapped = true;
  shown_once_ = true;
  apply_held_minimise(loop);
}

void AppHost::cloak_event(wsys::EventLoop& loop, const CloakInput& input) {
  if (!window_) return;
  const CloakAction action = uncloak_window(window_->pacing.cloak, window_->mapped, input);
  if (action.map) map_window(loop);
  if (action.uncloaked) trace_mark("window.uncloaked");
  if (action.activate) {
    loop.focus_window(window_->id);
    trace_mark("window.activated");
  }
}

void AppHost::log_copy(const CpuCopy& copy) {
  if (!copy.box) return;
  ++counters_.copies;
  if (copies_.size() == kCopyLogLength) copies_.pop_front();
  copies_.push_back(*copy.box);
}

wsys::PhysicalSize AppHost::client_size(wsys::EventLoop& loop) const {
  if (!window_) return {};
  return loop.inner_size(window_->id).value_or(window_->size);
}

void AppHost::hide_window(wsys::EventLoop& loop) {
  trim_gpu_memory(loop, TrimKind::Now);
  if (!window_ || state_ == host::WindowState::Closed) return;
  drop_pending_minimise();
  make_invisible(loop);
  state_ = host::WindowState::Hidden;
  hidden_order_ = ++hides;
}

// A window that hides or closes is not minimised afterwards.
void AppHost::drop_pending_minimise() {
  run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) { rt.window.minimize_request.reset(); });
}

void AppHost::apply_held_minimise(wsys::EventLoop& loop) {
  if (!on_screen() || spec_.borderless) return;
  const bool held = run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) {
    return std::exchange(rt.window.minimize_request, std::nullopt).has_value();
  });
  if (held) loop.set_minimized(window_->id, true);
}

void AppHost::resized(wsys::EventLoop& loop, wsys::PhysicalSize size) {
  // A minimised window keeps its metrics and gives its memory back.
  if (size.width == 0 || size.height == 0) {
    if (resize_expectation_.state < ResizeExpectation::State::Announced) {
      resize_expectation_.state = ResizeExpectation::State::Settled;
    }
    trim_gpu_memory(loop, TrimKind::Now);
    return;
  }
  const auto scale = static_cast<float>(loop.scale_factor(window_->id));
  const LogicalPair logical{static_cast<float>(size.width) / scale,
                            static_cast<float>(size.height) / scale};
  set_metrics(loop, size, settle_resize(resize_expectation_, logical));
}

void AppHost::set_metrics(wsys::EventLoop& loop, wsys::PhysicalSize size, MetricsCall call) {
  window_->size = size;
  const auto scale = static_cast<float>(loop.scale_factor(window_->id));
  const float width = static_cast<float>(size.width) / scale;
  const float height = static_cast<float>(size.height) / scale;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    const WindowMetrics before = runtime.metrics;
    switch (call) {
      case MetricsCall::Full:
        runtime.set_window_metrics(width, height, scale);
        break;
      case MetricsCall::Rescaled:
        runtime.set_window_metrics_rescaled(width, height, scale);
        break;
    }
    // The elements take their boxes at the window's new size at once: a
    // window that animated after its own frame would lag it.
    if (before.logical_width != runtime.metrics.logical_width ||
        before.logical_height != runtime.metrics.logical_height ||
        before.scale_factor != runtime.metrics.scale_factor) {
      runtime.pending.no_layout_motion = true;
      resize_frame_due_ = true;
    }
  });
  request_window_redraw(loop);
}

void AppHost::follow_resize(wsys::EventLoop& loop) {
  if (!std::exchange(resize_frame_due_, false) || !window_ || !shown() ||
      loop.is_minimized(window_->id)) {
    return;
  }
  // Forced past the pacing of the last frame: the new area shows nothing
  // of the window until this frame is copied.
  run_host_frame(loop, true);
}

// The desktop's theme, unless the developer chose one.
void AppHost::theme_changed(wsys::EventLoop& loop, bool dark) {
  if (spec_.appearance_override) return;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    (void)set_runtime_appearance(runtime, dark ? Appearance::Dark : Appearance::Light);
  });
  request_window_redraw(loop);
}

// Focus leaves the window: a composition open in a field is taken back
// and the input method stays off until the focus comes back.
void AppHost::focused(wsys::EventLoop& loop, bool gained) {
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks& app) {
    runtime.set_window_active(app, gained);
    if (!gained) (void)cancel_ime_composition(runtime);
  });
  ime_.window_focused = gained;
  if (a11y_) atspi::Bridge::shared().window_active(a11y_->bridge_window, gained);
  if (!gained) sync_ime(loop, window_->id, ime_, std::nullopt);
  request_window_redraw(loop);
}

void AppHost::ime_input(wsys::EventLoop& loop, const wsys::ImeEvent& event) {
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    queue_ime_event(runtime, runtime_ime_event(event));
  });
  request_window_redraw(loop);
}

// Presses and releases go through the runtime's key entry, which queues
// them for the next frame's key routing.
void AppHost::key_input(wsys::EventLoop& loop, const wsys::KeyEvent& event) {
  std::optional<KeyEvent> key = key_event_from(event, modifiers_);
  // The window menu takes its key press; the release goes on, as any
  // release does.
  if (key && event.pressed &&
      window_key_action(*key, spec_.custom_frame.has_value()) == WindowKeyAction::OpenWindowMenu) {
    show_window_menu_at(loop, std::nullopt);
    return;
  }
  if (key && event.pressed && paste_shortcut(*key)) return;
  const KeyHeader header = key_header_from(event, modifiers_);
  bool queued = false;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    queued = key_entry(input_records(runtime), header, std::move(key));
  });
  if (queued) request_window_redraw(loop);
}

namespace {

double input_seconds(const wsys::EventLoop& loop) {
  return std::chrono::duration<double>(loop.now().time_since_epoch()).count();
}

// The runtime takes the pointer in logical units.
Point logical_point(const Runtime& runtime, wsys::window_event::CursorMoved at) {
  const float s = runtime.metrics.scale_factor;
  return Point{static_cast<float>(at.x) / s, static_cast<float>(at.y) / s};
}

// Buttons in the runtime's numbering, which wsys's order follows: 0
// primary, 1 secondary, 2 middle, 3 back, 4 forward, 5 any other.
static_assert(static_cast<int>(wsys::MouseButton::Right) == 1 &&
              static_cast<int>(wsys::MouseButton::Other) == 5);
std::uint16_t runtime_button(wsys::MouseButton button) {
  return static_cast<std::uint16_t>(button);
}

}  // namespace

void AppHost::cursor_moved(wsys::EventLoop& loop, wsys::window_event::CursorMoved at) {
  cursor_ = at;
  if (caption_drag(loop, logical_point(runtime_view(), at))) return;
  std::optional<DragOutRecord> drag_out;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks& app) {
    runtime.pointer.drag_out_mode = loop.drags_out();
    // The hooks let a press that travels far enough ask its element what
    // it drags out.
    host_pointer_move(runtime, logical_point(runtime, at), input_seconds(loop), &app);
    drag_out = runtime.take_pending_drag_out();
  });
  if (drag_out) start_drag_out(loop, *std::move(drag_out));
  update_cursor(loop);
  (void)sync_caption(loop);
  request_window_redraw(loop);
}

void AppHost::mouse_input(wsys::EventLoop& loop, const wsys::window_event::MouseInput& input) {
  if (input.pressed && input.button == wsys::MouseButton::Left &&
      caption_press(loop, logical_point(runtime_view(), cursor_))) {
    return;
  }
  if (!input.pressed && input.button == wsys::MouseButton::Left && caption_release(loop)) return;
  if (input.button == wsys::MouseButton::Right && caption_menu_click(loop, input.pressed)) return;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    runtime.pointer.drag_out_mode = loop.drags_out();
    const Point p = logical_point(runtime, cursor_);
    const std::uint16_t button = runtime_button(input.button);
    if (input.pressed) {
      host_button_press(runtime, p, button, input.other, input_seconds(loop));
      // The modifiers held at a primary press reach the runtime after it,
      // as a modifiers change.
      if (button == 0) {
        keyboard_state_entry(input_records(runtime),
                             pack_modifiers_change(modifier_bytes_from(modifiers_)));
      }
    } else {
      host_button_release(runtime, p, button, input_seconds(loop));
    }
  });
  update_cursor(loop);
  (void)sync_caption(loop);
  request_window_redraw(loop);
}

// While a pop-up menu shows, every press is the menu's: one outside it,
// on the caption strip too, closes it.
bool AppHost::on_caption_strip(Point p) const {
  return window_ && spec_.custom_frame && !popups_.current && press_moves_window(runtime_view(), p);
}

bool AppHost::caption_press(wsys::EventLoop& loop, Point p) {
  if (!on_caption_strip(p)) return false;
  const PressTrackerInput press{PressInput::CaptionPress, true, input_seconds(loop), p,
                                runtime_view().pointer.state.double_click_interval};
  if (pointer_button_update(caption_presses_, press) == PressTrackerResult::Multi) {
    caption_drag_from_.reset();
    loop.set_maximized(window_->id, !loop.is_maximized(window_->id));
  } else {
    caption_drag_from_ = p;
  }
  return true;
}

// How far, in logical pixels, a caption press may wander and still be a
// click, as far as window managers' own title bars allow.
constexpr float kCaptionDragThreshold = 4.0f;

// A caption press moves the window once the pointer leaves its reach.
bool AppHost::caption_drag(wsys::EventLoop& loop, Point p) {
  if (!caption_drag_from_ || !window_) return false;
  const float dx = p.x - caption_drag_from_->x;
  const float dy = p.y - caption_drag_from_->y;
  if (dx * dx + dy * dy <= kCaptionDragThreshold * kCaptionDragThreshold) return true;
  caption_drag_from_.reset();
  caption_moving_ = true;
  loop.drag_move(window_->id);
  return true;
}

// The release of a caption press: a click ends here; a move the window
// manager has not taken over yet is called off, so that none runs on
// after the button is up.
bool AppHost::caption_release(wsys::EventLoop& loop) {
  const bool pending = caption_drag_from_.has_value();
  caption_drag_from_.reset();
  if (std::exchange(caption_moving_, false) && window_) {
    loop.cancel_drag_move(window_->id);
    return true;
  }
  return pending;
}

// A secondary click on the caption strip opens the window menu where it
// is let go; neither half reaches the view.
bool AppHost::caption_menu_click(wsys::EventLoop& loop, bool pressed) {
  const Point p = logical_point(runtime_view(), cursor_);
  if (pressed) {
    caption_menu_pressed_ = on_caption_strip(p);
    return caption_menu_pressed_;
  }
  if (!std::exchange(caption_menu_pressed_, false)) return false;
  show_window_menu_at(loop, p);
  return true;
}

void AppHost::show_window_menu_at(wsys::EventLoop& loop, std::optional<Point> at) {
  if (!window_) return;
  const Runtime& runtime = runtime_view();
  const Point p = at.value_or(Point{0.0f, runtime.window.caption_insets.height});
  const float scale = runtime.metrics.scale_factor;
  const wsys::PhysicalPosition pixels{static_cast<std::int32_t>(std::lround(p.x * scale)),
                                      static_cast<std::int32_t>(std::lround(p.y * scale))};
  if (loop.show_window_menu(window_->id, pixels)) return;
  // The window manager has none: the window shows its own, in the next
  // pump of its pop-up menus.
  const bool maximised = loop.is_maximized(window_->id);
  run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks&) {
    rt.window.popup_menus.waiting.push_back(
        window_menu_request(p.x, p.y, maximised, spec_.resizable, keyboard_grab_));
  });
  request_window_redraw(loop);
}

bool AppHost::sync_caption(wsys::EventLoop& loop) {
  if (!window_) return false;
  const NativeCaption native{loop.is_maximized(window_->id), true, spec_.resizable};
  bool changed = false;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    const std::optional<float> height =
        spec_.custom_frame ? std::optional<float>(spec_.custom_frame->caption_height)
                           : std::nullopt;
    changed = sync_caption_metrics(runtime, height, native);
  });
  return changed;
}

// X11 wheels come in whole or fractional notches (lines); a positive step
// turns toward the start of the content on both axes, so the horizontal
// one, positive to the right, is turned round.
void AppHost::mouse_wheel(wsys::EventLoop& loop, const wsys::window_event::MouseWheel& wheel) {
  const auto* lines = std::get_if<wsys::LineDelta>(&wheel.delta);
  if (lines == nullptr) return;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    const WheelNotches notches{.dx = -lines->x,
                               .dy = lines->y,
                               .shift = (modifiers_ & wsys::kShift) != 0,
                               .ctrl = (modifiers_ & wsys::kControl) != 0};
    host_wheel_notches(runtime, logical_point(runtime, cursor_), notches, input_seconds(loop));
  });
  request_window_redraw(loop);
}

void AppHost::cursor_left(wsys::EventLoop& loop) {
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    host_pointer_left(runtime, input_seconds(loop));
  });
  update_cursor(loop);
  (void)sync_caption(loop);
  request_window_redraw(loop);
}

// The window system's phases are the runtime's: a cancelled contact stays
// cancelled.
static_assert(static_cast<int>(wsys::TouchPhase::Cancelled) ==
              static_cast<int>(TouchPhase::Cancelled));
void AppHost::touch(wsys::EventLoop& loop, const wsys::window_event::Touch& touch) {
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    host_touch(runtime, touch.finger, static_cast<TouchPhase>(touch.phase),
               logical_point(runtime, {touch.x, touch.y}), input_seconds(loop));
  });
  request_window_redraw(loop);
}

namespace {

// A touchpad gesture's phase as the runtime counts it: begin, update, and
// an end that also stands for a cancel.
std::uint32_t gesture_phase(wsys::TouchPhase phase) {
  switch (phase) {
    case wsys::TouchPhase::Started:
      return 0;
    case wsys::TouchPhase::Moved:
      return 1;
    case wsys::TouchPhase::Ended:
    case wsys::TouchPhase::Cancelled:
      break;
  }
  return 2;
}

}  // namespace

// A gesture acts where the pointer is; with no pointer in the window it
// is dropped.
void AppHost::gesture(wsys::EventLoop& loop, GestureKind kind, float amount,
                      wsys::TouchPhase phase) {
  const bool at_pointer = run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    const std::optional<Point> at = runtime.pointer.state.position;
    if (!at) return false;
    const std::array<float, 3> values = kind == GestureKind::SmartMagnify
                                            ? std::array<float, 3>{at->x, at->y, 0.0f}
                                            : std::array<float, 3>{amount, at->x, at->y};
    (void)queue_gesture(input_records(runtime), kind, values, gesture_phase(phase));
    return true;
  });
  if (at_pointer) request_window_redraw(loop);
}

bool AppHost::follows_touch() const {
  return host_follows_touch(runtime_view());
}

void AppHost::update_cursor(wsys::EventLoop& loop) {
  if (!window_) return;
  const Runtime& runtime = runtime_of(*hooks_);
  WindowCursorSink sink(loop, window_->id);
  apply_os_cursor(window_->cursor, cursors_, sink, host_cursor(runtime),
                  runtime.pointer.state.position.has_value(),
                  static_cast<float>(loop.scale_factor(window_->id)));
}

void AppHost::request_window_redraw(wsys::EventLoop& loop) {
  if (!window_) return;
  frame_asked_ = true;
  const RedrawAsk asked = redraw_gate_request(window_->pacing.redraw, loop.now());
  window_->pacing.redraw = asked.gate;
  if (asked.ask) loop.request_redraw(window_->id);
}

void AppHost::run_host_frame(wsys::EventLoop& loop, bool forced) {
  if (window_) {
    window_->pacing.input_ready.reset();
    window_->pacing.redraw = redraw_gate_begin(window_->pacing.redraw);
  }
  host_frame(loop, false, forced);
  if (window_) window_->pacing.redraw = redraw_gate_end(window_->pacing.redraw);
}

void AppHost::host_frame(wsys::EventLoop& loop, bool urgent, bool forced) {
  // Without a native window there is nothing to draw: the runtime's due
  // work still runs.
  if (!window_ || !window_->cpu) {
    run_on_runtime(*hooks_, [](Runtime& runtime, AppHooks& app) { runtime.host_frame(app); });
    return;
  }
  check_occlusion(loop);
  (void)sync_caption(loop);
  (void)host_step(loop, urgent, forced);
  service_clipboard();
  // The frame's handlers may have ended the menu or asked for one.
  if (popup_menus(loop, false)) request_window_redraw(loop);
  update_cursor(loop);
  // The frame's hover routing may have moved onto or off a caption button.
  if (sync_caption(loop)) request_window_redraw(loop);
  if (window_) {
    const Runtime& runtime = runtime_view();
    const std::optional<ImeTarget> target =
        ime_.window_focused
            ? ime_target(runtime.paint.pass.text_input, runtime.metrics.scale_factor)
            : std::nullopt;
    sync_ime(loop, window_->id, ime_, target);
  }
}

void AppHost::window_event(wsys::EventLoop& loop, wsys::WindowId id, wsys::WindowEvent event) {
  if (!owns_window(id)) return;
  const Bracket bracket(*this);
  take_drag_out_ends();
  occlusion_event(loop, event);
  std::visit(Overload{
                 [&](const wsys::window_event::CloseRequested&) { close_window(loop); },
                 [&](const wsys::window_event::RedrawRequested&) { run_host_frame(loop); },
                 [&](const wsys::window_event::Resized& e) { resized(loop, e.size); },
                 // Onto a monitor of another scale: drawn at that scale.
                 [&](const wsys::window_event::Moved&) {
                   const auto scale = static_cast<float>(loop.scale_factor(window_->id));
                   const wsys::PhysicalSize size = client_size(loop);
                   if (std::abs(scale - runtime_view().metrics.scale_factor) >
                           std::numeric_limits<float>::epsilon() &&
                       size.width != 0 && size.height != 0) {
                     set_metrics(loop, size, MetricsCall::Full);
                   }
                   refresh_origin(loop);
                 },
                 // The loop answers the new scale already; the window keeps
                 // its logical size.
                 [&](const wsys::window_event::ScaleFactorChanged& e) {
                   const wsys::PhysicalSize now = client_size(loop);
                   const wsys::PhysicalSize size =
                       rescaled_size(now, runtime_view().metrics.scale_factor, e.scale);
                   if (size.width != 0 && size.height != 0) {
                     if (size != now) loop.set_inner_size(window_->id, size);
                     set_metrics(loop, size, MetricsCall::Full);
                   }
                   // A placement is in the new scale's pixels.
                   apply_placement(loop);
                 },
                 [&](const wsys::window_event::Focused& e) { focused(loop, e.gained); },
                 [&](const wsys::window_event::ThemeChanged& e) {
                   desktop_look_changed(loop, {e.name, e.animations_off});
                   theme_changed(loop, e.dark);
                 },
                 [&](const wsys::window_event::Occluded& e) { occluded(loop, e.occluded); },
                 [&](const wsys::window_event::Ime& e) { ime_input(loop, e.event); },
                 [&](const wsys::window_event::KeyboardInput& e) {
                   // A key held when the focus came was pressed elsewhere.
                   if (!e.synthetic) key_input(loop, e.event);
                 },
                 [&](const wsys::window_event::ModifiersChanged& e) { modifiers_ = e.state; },
                 [&](const wsys::window_event::CursorMoved& e) {
                   if (!follows_touch()) cursor_moved(loop, e);
                 },
                 [&](const wsys::window_event::MouseInput& e) {
                   if (!follows_touch()) mouse_input(loop, e);
                 },
                 [&](const wsys::window_event::MouseWheel& e) { mouse_wheel(loop, e); },
                 [&](const wsys::window_event::CursorLeft&) {
                   if (!follows_touch()) cursor_left(loop);
                 },
                 [&](const wsys::window_event::Touch& e) { touch(loop, e); },
                 [&](const wsys::window_event::FileDrag& e) { file_drag(loop, e); },
                 [&](const wsys::window_event::PinchGesture& e) {
                   gesture(loop, GestureKind::Magnify, static_cast<float>(e.delta), e.phase);
                 },
                 [&](const wsys::window_event::RotationGesture& e) {
                   gesture(loop, GestureKind::Rotate, e.delta, e.phase);
                 },
                 [&](const wsys::window_event::DoubleTapGesture&) {
                   gesture(loop, GestureKind::SmartMagnify, 0.0f, wsys::TouchPhase::Ended);
                 },
                 [&](const auto&) {},
             },
             event);
  publish_shown();
}

bool AppHost::popup_menus(wsys::EventLoop& loop, bool wait) {
  const bool handled = run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks& app) {
    const bool delivered = popup_menu_deliver(popups_, runtime, app);
    // A field menu's Paste reads the clipboard as Ctrl+V does.
    if (std::exchange(runtime.pending.paste_request, false)) paste_to_focused(clipboard_, runtime);
    return popup_menu_pump(popups_, runtime, app, shown(), wait) || delivered;
  });
  const std::optional<wsys::KeyboardMoveResize> grab = std::exchange(*keyboard_grab_, std::nullopt);
  if (grab && shown()) loop.keyboard_move_resize(window_->id, *grab);
  return handled;
}

void AppHost::service_clipboard() {
  run_on_runtime(
      *hooks_, [&](Runtime& runtime, AppHooks&) { service_window_requests(clipboard_, runtime); });
}

void AppHost::drain_clipboard(wsys::EventLoop& loop) {
  const bool arrived = run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    return drain_paste_replies(clipboard_, runtime);
  });
  if (arrived && shown()) request_window_redraw(loop);
}

bool AppHost::paste_shortcut(const KeyEvent& key) {
  // The window reports Ctrl+V as the text "v" with Control held.
  const std::string_view text = key.key.kind == Key::Kind::Text ? key.key.text.view() : "";
  const bool v =
      (key.key.kind == Key::Kind::Command && key.key.command == U'v') || text == "v" || text == "V";
  const bool ctrl_v = v && key.control && !key.shift && !key.alt && !key.meta;
  const bool shift_insert =
      key.key.kind == Key::Kind::Insert && key.shift && !key.control && !key.alt && !key.meta;
  if (!ctrl_v && !shift_insert) return false;
  return run_on_runtime(
      *hooks_, [&](Runtime& runtime, AppHooks&) { return paste_to_focused(clipboard_, runtime); });
}

void AppHost::runtime_wake(wsys::EventLoop& loop) {
  const Runtime& runtime = runtime_of(*hooks_);
  const bool wanted = runtime.wake.slot.target->take_pending();
  if (wanted && shown()) request_window_redraw(loop);
}

void AppHost::user_event(wsys::EventLoop& loop, HostEvent event) {
  const Bracket bracket(*this);
  ++counters_.user_events;
  if (!started_) {
    publish_shown();
    return;
  }
  if (event.kind != HostEventKind::Wake && window_) window_->pacing.input_ready.reset();
  switch (event.kind) {
    case HostEventKind::Sync:
      attachment_.sync_pending->store(false);
      sync_window(loop, false);
      break;
    case HostEventKind::RuntimeWake:
      runtime_wake(loop);
      break;
    case HostEventKind::Wake:
      sync_window(loop, true);
      break;
    case HostEventKind::Visibility:
      if (const auto* v = std::get_if<VisibilityPayload>(&event.payload)) {
        switch (v->request) {
          case WindowRequest::Show:
            ensure_window(loop, true);
            break;
          case WindowRequest::ShowInactive:
            ensure_window(loop, false);
            break;
          case WindowRequest::Hide:
            hide_window(loop);
            break;
          case WindowRequest::Close:
            close_window(loop);
            break;
        }
        // A minimise held while the window was hidden, among the rest.
        apply_window_state(loop);
      }
      break;
    case HostEventKind::BringToFront:
      if (shown()) {
        if (loop.is_minimized(window_->id)) loop.set_minimized(window_->id, false);
        loop.focus_window(window_->id);
      }
      break;
    case HostEventKind::Move:
      if (const auto* p = std::get_if<wsys::PhysicalPosition>(&event.payload)) {
        move_window(loop, *p);
      }
      break;
    case HostEventKind::WindowLevel:
      if (const auto* level = std::get_if<std::uint8_t>(&event.payload)) {
        spec_.always_on_top = *level == 1;
        if (window_) {
          loop.set_level(window_->id,
                         *level == 1 ? wsys::WindowLevel::AlwaysOnTop : wsys::WindowLevel::Normal);
        }
      }
      break;
    case HostEventKind::SizeRequest:
      if (const auto* request = std::get_if<SizeRequestPayload>(&event.payload)) {
        size_request_ = merge_size_request(size_request_, *request, false);
        if (shown()) request_window_redraw(loop);
        apply_window_state(loop);
      }
      break;
    case HostEventKind::AccessibilityAction:
      accessibility_news(loop);
      break;
    case HostEventKind::WaitSignalled:
      if (window_ && window_->pacing.swap_wait_registered) {
        window_->pacing.swap_wait_registered = false;
        request_window_redraw(loop);
      }
      break;
    default:
      break;
  }
  publish_shown();
}

bool AppHost::about_to_wait(wsys::EventLoop& loop) {
  const Bracket bracket(*this);
  // The fonts changed: every shaped text is dropped and the window redrawn.
  const bool fonts =
      run_on_runtime(*hooks_, [](Runtime& runtime, AppHooks&) { return runtime.refresh_fonts(); });
  if (fonts && window_) request_window_redraw(loop);
  if (window_) {
    finish_first_frame(loop);
    WindowCursorSink sink(loop, window_->id);
    build_pending_cursors(window_->cursor, cursors_, sink);
  }
  refuse_hidden_dialogs();
  // Requests queued from other threads since the last sync.
  if (started_ && hooks_->has_requests()) sync_window(loop, false);
  // What the turn's handlers asked of the window.
  apply_window_state(loop);
  service_clipboard();
  if (popup_menus(loop, true)) request_window_redraw(loop);
  if (started_ && state_ != host::WindowState::Closed && !shown()) {
    // Focus changes, file hovers and key repeats reach a window that does
    // not show.
    const Runtime& runtime = runtime_of(*hooks_);
    const bool windowless = std::ranges::any_of(
        runtime.input.input_queue,
        [](const QueuedInput& q) { return runs_without_window(q.event.index()); });
    if (windowless) {
      run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) { rt.run_frame(app, 0.0, 0.0); });
    }
  }
  a11y_turn_end(loop);
  follow_resize(loop);
  return post_first_frame_work(loop);
}

void AppHost::finish_first_frame(wsys::EventLoop& loop) {
  FirstFrameTimer& timer = window_->pacing.first_frame;
  // The first end of turn after a whole copy finishes the timer, also for
  // a window that never skipped a frame.
  if (!std::exchange(first_copy_done_, false)) {
    if (timer.phase != FirstFrameTimer::Phase::Finished || (timer.quiet && !timer.ready)) {
      if (timer.hidden_mark) {
        if (const auto* at = std::get_if<Instant>(&*timer.hidden_mark); at && *at <= loop.now()) {
          if (first_frame_take_hidden(timer)) post_first_frame_stage_ = 1;
        }
      }
    }
    return;
  }
  const bool ready = first_frame_finish(timer);
  spec_.handle.set_message(std::nullopt);
  (void)timer.apply({FirstFrameTimer::Event::Quiet});
  (void)first_frame_take_hidden(timer);
  post_first_frame_stage_ = 1;
  if (ready) {
    const bool pending = runtime_view().host_needs_frame();
    window_->pacing.hidden_refresh = {};
    if (first_frame_ready_check(timer, pending, shown(), loop.now())) {
      if (shown() && pending) request_window_redraw(loop);
      ensure_window(loop, false);
    } else {
      request_window_redraw(loop);
    }
  }
  publish_shown();
}

void AppHost::refuse_hidden_dialogs() {
  if (window_ && (shown() || shown_once_)) return;
  // Nothing shows that a dialog could belong to.
  run_on_runtime(*hooks_, [](Runtime& runtime, AppHooks&) {
    fail_file_dialog_request(input_records(runtime),
                             "cannot open a file dialog while the window is hidden");
  });
}

bool AppHost::post_first_frame_work(wsys::EventLoop& loop) {
  if (post_first_frame_stage_ == 0) return false;
  if (loop.input_pending()) return true;
  if (post_first_frame_stage_ == 1) {
    post_first_frame_stage_ = 2;
    if (spec_.on_ready) spec_.on_ready(spec_.handle, *spec_.label);
    write_readiness_file();
    return post_first_frame_stage_ != 0;
  }
  // Drop targets and session notifications come with their own steps.
  post_first_frame_stage_ = 0;
  return false;
}

void AppHost::frame_tick(wsys::EventLoop& loop, wsys::Instant now) {
  if (!window_) return;
  const Bracket bracket(*this);
  const bool drawable = state_ == host::WindowState::Shown && !loop.is_minimized(window_->id);
  const RedrawTickResult tick = redraw_gate_tick(window_->pacing.redraw, now, drawable);
  window_->pacing.redraw = tick.gate;
  switch (tick.action) {
    case RedrawTick::AskSystem:
      loop.request_redraw(window_->id);
      break;
    case RedrawTick::ForceFrame:
      run_host_frame(loop);
      break;
    case RedrawTick::Nothing:
      break;
  }
}

void AppHost::on_exit(wsys::EventLoop& loop) {
  const Bracket bracket(*this);
  // The process may end before the host is dropped: the trace ends here,
  // and the GPU side goes with what it left in flight.
  trace_.reset();
  if (window_) window_->gpu.reset();
  const bool keeps_hidden = hides_on_close() && (state_ == host::WindowState::Hidden ||
                                                 state_ == host::WindowState::Unshown);
  const bool never_shown = state_ == host::WindowState::Unshown && !window_;
  if (state_ == host::WindowState::Closed || keeps_hidden || never_shown) return;
  state_ = host::WindowState::Closed;
  if (window_) {
    loop.set_visible(window_->id, false);
    window_->mapped = false;
  }
  dismiss_popups();
}

void AppHost::run_quit_hook(wsys::EventLoop&) {
  const Bracket bracket(*this);
  if (state_ != host::WindowState::Closed) (void)hooks_->on_quit();
}

void AppHost::hide(wsys::EventLoop& loop) {
  if (shown()) make_invisible(loop);
}

void AppHost::dismiss_popups() {
  const Bracket bracket(*this);
  // Every menu and dialog a handler still waits for is answered before the
  // window goes.
  run_on_runtime(*hooks_,
                 [this](Runtime& rt, AppHooks& app) { close_popup_menus(popups_, rt, app); });
  run_on_runtime(*hooks_, [](Runtime& runtime, AppHooks& app) {
    drain_file_dialog_requests(input_records(runtime), app);
  });
}

HostStatus AppHost::status(wsys::EventLoop& loop) {
  HostStatus s;
  if (state_ == host::WindowState::Hidden) s.hidden_order = hidden_order_;
  s.visible = state_ != host::WindowState::Closed && !spec_.starts_hidden;
  const bool minimised = shown() && loop.is_minimized(window_->id);
  s.shown_restored = shown() && !minimised;
  s.shown_minimised = minimised;
  s.keep_alive_when_closed = spec_.keep_alive_when_closed;
  return s;
}

// The application's command hook answers in the sync that runs it.
bool AppHost::activate(wsys::EventLoop& loop, bool some_window_showing) {
  const Bracket bracket(*this);
  if (!started_ || state_ == host::WindowState::Closed) return false;
  const std::shared_ptr<bool> answer = hooks_->command(some_window_showing ? 1 : 0);
  if (!answer) return false;
  sync_window(loop, false);
  return *answer;
}

void AppHost::sync_if_dirty(wsys::EventLoop&) {
  const Bracket bracket(*this);
}

void AppHost::reopen_window(wsys::EventLoop& loop) {
  const Bracket bracket(*this);
  if (!started_ || state_ == host::WindowState::Closed) return;
  ensure_window(loop, true);
  publish_shown();
}

}  // namespace tarn
