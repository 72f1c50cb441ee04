/*
 * Runs one application window against the event loop: it sets the runtime up, routes window and
 * host events to their handlers and settles at the end of each turn what those handlers asked for.
 * The constructor works without a native window; resume starts the clock and may create the
 * window, and until then posted events have no effect beyond being counted. Methods that can run
 * application code open a Bracket first. Handlers can hide or destroy the window at many points,
 * so code tests `window_` or `shown()` again after calling them and publishes the shown state on
 * the way out.
 */
#include "tarn/window/host/app_host.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "base/fatal.h"
#include "base/overload.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/hooks_bracket.h"
#include "tarn/window/host/size_placement.h"
#include "tarn/window/run_on_runtime.h"
#include "tarn/window/window_cursor_sink.h"

namespace tarn {

// Folds a new event into the request that still waits. Only ResizeAndPlace replaces the size: with
// 800 by 600 pending, a ResizeAndPlace of 400 by 300 gives 400 by 300, while an event of another
// kind keeps 800 by 600 and its transition. With nothing pending, the other kinds supply just
// their width and height.
SizeRequest merge_size_request(std::optional<SizeRequest> pending, const SizeRequestPayload& event,
                               bool transitions_off) {
  SizeRequest merged;
  if (event.kind == SizeRequestKind::ResizeAndPlace) {
    merged.kind = SizeRequestKind::ResizeAndPlace;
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
  // Centring sticks: once a pending request asks for it, a later event that does not cannot take
  // it back.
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
        // The callback carries its own copy of the proxy and the slot instead of a pointer to the
        // host, so it can run on another thread without touching the host. The copy is taken from
        // the member, which is initialised earlier, because the constructor's parameter has been
        // moved from by now.
        sender.send(
            std::make_unique<PostedHostEvent>(HostEvent{HostEventKind::RuntimeWake, slot, {}}));
      })),
      // The portal's answer wakes the window the same way.
      file_dialog_([sender = sender_, slot] {
        sender.send(
            std::make_unique<PostedHostEvent>(HostEvent{HostEventKind::RuntimeWake, slot, {}}));
      }) {
  // The variable is not read when the window declares it.
  open_inactive_ = spec_.open_inactive || std::getenv("TARN_OPEN_INACTIVE") != nullptr;
  min_override_ = spec_.min_size_fallback
                      ? std::optional(std::pair{spec_.min_size_fallback->width,
                                                spec_.min_size_fallback->height})
                      : std::nullopt;
  // This follows the assignment of `min_override_` because it replaces that value with the minimum
  // the fitted window opens with.
  if (spec_.fit_content) fit_to_content();
  attachment_ = spec_.handle.attach(sender_, slot_);

  // Waking the runtime posts a runtime wake for this host; a loop that has
  // ended drops it.
  run_on_runtime(*hooks_, [sender = sender_, slot](Runtime& runtime, AppHooks&) {
    // The handle lives in the runtime, so it too captures the proxy and slot by value.
    runtime.attach_window_handle([sender, slot] {
      sender.send(
          std::make_unique<PostedHostEvent>(HostEvent{HostEventKind::RuntimeWake, slot, {}}));
    });
  });
  run_on_runtime(*hooks_,
                 [](Runtime& runtime, AppHooks& app) { runtime.run_host_hook(app, false); });
}

AppHost::~AppHost() {
  // The bridge drops its hooks for the window while the link still exists. The runtime's clock is
  // then unhooked, since the source set in resume refers to the event loop by reference and would
  // dangle in a runtime kept longer than the loop.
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
  // Only the height comes from the content: a declared width of 400 and a measured extent of 250
  // ask for 400 by 250, which is then clamped to the limits.
  spec_.size = clamp_requested_size({spec_.size.width, extent}, limits);
  // The runtime is given the clamped size, not the measured one, at scale 1 because no window
  // exists yet to supply a scale.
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
  const Runtime* runtime = hooks_->runtime();
  if (runtime == nullptr) base::fatal("the application hooks hold no runtime");
  return *runtime;
}

const CpuFrame* AppHost::cpu_frame() const {
  return window_ ? window_->cpu.get() : nullptr;
}

void AppHost::resume(wsys::EventLoop& loop) {
  const Bracket bracket(*this);
  // The block runs at the first resume only; later resumes just run the queued requests and
  // publish the shown state again.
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

void AppHost::log_copy(const CpuCopy& copy) {
  if (!copy.box) return;
  ++counters_.copies;
  // At 64 entries the oldest box goes before the new one is added, so the log never grows past its
  // limit while the counter keeps the full total.
  if (copies_.size() == kCopyLogLength) copies_.pop_front();
  copies_.push_back(*copy.box);
}

wsys::PhysicalSize AppHost::client_size(wsys::EventLoop& loop) const {
  if (!window_) return {};
  // When the loop has no answer, the size last reported for the window stands in; without a window
  // the result is an empty size.
  return loop.inner_size(window_->id).value_or(window_->size);
}

void AppHost::window_event(wsys::EventLoop& loop, wsys::WindowId id, wsys::WindowEvent event) {
  // An event for another window returns before the bracket opens, so it does not enter the
  // application's hooks.
  if (!owns_window(id)) return;
  const Bracket bracket(*this);
  take_drag_out_ends();
  // Every event but a redraw makes the next GPU frame a full one. A redraw must not set the mark,
  // or frames that merely follow one another could not stay cycle frames.
  if (!std::holds_alternative<wsys::window_event::RedrawRequested>(event) && window_)
    window_->needs_check = true;
  occlusion_event(loop, event);
  std::visit(base::Overload{
                 [&](const wsys::window_event::CloseRequested&) { close_window(loop); },
                 [&](const wsys::window_event::RedrawRequested&) { run_host_frame(loop); },
                 [&](const wsys::window_event::Resized& e) { resized(loop, e.size); },
                 [&](const wsys::window_event::Moved&) { moved(loop); },
                 [&](const wsys::window_event::ScaleFactorChanged& e) {
                   scale_factor_changed(loop, e.scale);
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
                   // Pointer moves, buttons and leaving are dropped while the pointer follows a
                   // touch, which the Touch event delivers by itself; handling both would feed the
                   // same contact in twice.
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
                   // The double tap carries no amount or phase, so it is passed on as a finished
                   // gesture with amount 0.
                   gesture(loop, GestureKind::SmartMagnify, 0.0f, wsys::TouchPhase::Ended);
                 },
                 [&](const auto&) {},
             },
             event);
  publish_shown();
}

void AppHost::runtime_wake(wsys::EventLoop& loop) {
  const Runtime& runtime = runtime_view();
  // The pending mark is taken before `shown()` is tested, so a wake that reaches a window not
  // showing is used up without a redraw.
  const bool wanted = runtime.wake.slot.target->take_pending();
  if (wanted && shown()) request_window_redraw(loop);
}

void AppHost::user_event(wsys::EventLoop& loop, HostEvent event) {
  const Bracket bracket(*this);
  ++counters_.user_events;
  // Requests that wait in the hooks are not lost by this return: resume runs them once the host
  // starts.
  if (!started_) {
    publish_shown();
    return;
  }
  if (event.kind != HostEventKind::Wake && window_) window_->pacing.input_ready.reset();
  switch (event.kind) {
    case HostEventKind::Sync:
      // The flag is cleared before the sync, so a request that raises it again while the sync runs
      // is not wiped out by a late store.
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
      // The payload is a variant; here and in the cases below, one that does not hold the type the
      // event kind expects is ignored.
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
        // A minimised window is restored before it is given focus; one that is not showing is left
        // alone.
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
      if (const auto* level = std::get_if<wsys::WindowLevel>(&event.payload)) {
        // The level is recorded in the spec even when there is no native window to set it on.
        spec_.always_on_top = *level == wsys::WindowLevel::AlwaysOnTop;
        if (window_) loop.set_level(window_->id, *level);
      }
      break;
    case HostEventKind::SizeRequest:
      if (const auto* request = std::get_if<SizeRequestPayload>(&event.payload)) {
        // Requests that arrive before the window carries one out collapse into a single pending
        // request, with transitions left on.
        size_request_ = merge_size_request(size_request_, *request, false);
        if (shown()) request_window_redraw(loop);
        apply_window_state(loop);
      }
      break;
    case HostEventKind::AccessibilityAction:
      accessibility_news(loop);
      break;
    case HostEventKind::GpuStarted:
      adopt_started_gpu(loop);
      break;
    case HostEventKind::WaitSignalled:
      // The signal counts only while a wait is registered. Clearing the mark here means a repeated
      // signal for the same wait asks for no second redraw.
      if (window_ && window_->pacing.swap_wait_registered) {
        window_->pacing.swap_wait_registered = false;
        if (window_->gpu) window_->gpu->waiter.set_idle();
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
  }
  // `window_` is tested a second time because finishing the first frame may have changed it, and
  // the sink needs a live window id.
  if (window_) {
    WindowCursorSink sink(loop, window_->id);
    build_pending_cursors(window_->cursor, cursors_, sink);
  }
  refuse_hidden_dialogs();
  // Requests queued from other threads since the last sync.
  if (started_ && hooks_->has_requests()) sync_window(loop, false);
  // What the turn's handlers asked of the window.
  apply_window_state(loop);
  // Clipboard replies come back as input, so they are taken before the queue is searched further
  // down; a reply for a window that is not showing can then be acted on in this same turn.
  service_clipboard();
  if (popup_menus(loop, true)) request_window_redraw(loop);
  if (file_dialogs(loop)) request_window_redraw(loop);
  if (started_ && state_ != host::WindowState::Closed && !shown()) {
    // Focus changes, file hovers and key repeats reach a window that does
    // not show.
    const Runtime& runtime = runtime_view();
    // One queued event that can run without a window is enough to run the runtime's frame here,
    // since no redraw will come for it. A queue holding only other events stays untouched.
    const bool windowless =
        std::ranges::any_of(runtime.input.input_queue,
                            [](const QueuedInput& q) { return runs_without_window(q.event); });
    if (windowless) {
      run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) { rt.run_frame(app, 0.0, 0.0); });
    }
  }
  // The tree update follows the handlers, the clipboard and the windowless frame, so it describes
  // what they left behind.
  a11y_turn_end(loop);
  follow_resize(loop);
  return post_first_frame_work(loop);
}

void AppHost::on_exit(wsys::EventLoop& loop) {
  const Bracket bracket(*this);
  // The process may end before the host is dropped: the trace ends here,
  // and the GPU side goes with what it left in flight.
  trace_.reset();
  if (window_) window_->gpu.reset();
  // Three cases leave the state as it is: already closed, not on screen with hiding as the answer
  // to a close, and never shown with no native window. For example, a Hidden window stays Hidden
  // if `hides_on_close()` holds and otherwise becomes Closed, as a Shown one does in either case.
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
  // A host that has already closed is not asked again when the application quits.
  if (state_ != host::WindowState::Closed) (void)hooks_->on_quit();
}

void AppHost::hide(wsys::EventLoop& loop) {
  if (shown()) make_invisible(loop);
}

HostStatus AppHost::status(wsys::EventLoop& loop) {
  HostStatus s;
  if (state_ == host::WindowState::Hidden) s.hidden_order = hidden_order_;
  // `visible` follows the life state and the spec, not the screen: a Hidden window that was not
  // declared to start hidden still answers true. For what is on the screen read the two fields
  // below: exactly one of them is true while the window shows, and neither is otherwise.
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
  // The answer is a shared cell that the command fills when the sync runs it, so it may be read
  // only after `sync_window`. A null cell means there is nothing to wait for, and the sync is
  // skipped.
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
  // Closed is final here: a closed host is not opened again, while a hidden or never shown one
  // goes through `ensure_window` and is activated.
  if (!started_ || state_ == host::WindowState::Closed) return;
  ensure_window(loop, true);
  publish_shown();
}

}  // namespace tarn
