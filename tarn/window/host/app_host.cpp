#include "tarn/window/host/app_host.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/fatal.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/monitors.h"
#include "tarn/window/run_on_runtime.h"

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
    : spec_(std::move(spec)), hooks_(std::move(hooks)), sender_(std::move(sender)), slot_(slot) {
  // The variable is not read when the window declares it.
  open_inactive_ = spec_.open_inactive || std::getenv("TARN_OPEN_INACTIVE") != nullptr;
  min_override_ = spec_.min_size_fallback
                      ? std::optional(std::pair{spec_.min_size_fallback->width,
                                                spec_.min_size_fallback->height})
                      : std::nullopt;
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

void AppHost::new_events(wsys::EventLoop&, const wsys::StartCause& cause) {
  ++counters_.turns;
  if (std::holds_alternative<wsys::ResumeTimeReached>(cause) ||
      std::holds_alternative<wsys::Poll>(cause)) {
    ++counters_.deadline_turns;
  }
}

std::optional<wsys::Instant> AppHost::next_wake(wsys::EventLoop& loop) {
  return next_wake_of(pacing(), shown(), runtime_of(*hooks_).next_deadline(), loop.now());
}

void AppHost::resume(wsys::EventLoop& loop) {
  if (!started_) {
    if (spec_.create_on_resume) ensure_window(loop, !open_inactive_);
    started_ = true;
  }
  publish_shown();
}

bool AppHost::owns_window(wsys::WindowId id) const {
  return window_ && window_->id == id;
}

void AppHost::ensure_window(wsys::EventLoop& loop, bool activate) {
  if (!window_) {
    // Before the host started the window's declaration says whether it shows;
    // windows made later always do.
    const bool visible = started_ || spec_.visible;
    const wsys::WindowAttributes attributes = build_window_attributes(
        spec_, spec_.title, spec_.size.width, spec_.size.height, min_override_, visible);
    auto id = loop.create_window(attributes);
    if (!id) {
      std::fprintf(stderr, "tarn: couldn't create the window: %s\n", id.error().c_str());
      return;
    }
    window_ = Window{*id, {}};
    if (visible) state_ = host::WindowState::Shown;
    if (auto size = loop.inner_size(*id)) resized(loop, *size);
    frame_pending_ = true;
  } else if (state_ != host::WindowState::Shown) {
    loop.set_visible(window_->id, true);
    state_ = host::WindowState::Shown;
  }
  if (activate && state_ == host::WindowState::Shown) loop.focus_window(window_->id);
  if (state_ == host::WindowState::Shown) request_window_redraw(loop);
}

void AppHost::hide_window(wsys::EventLoop& loop) {
  if (!window_ || state_ == host::WindowState::Closed) return;
  loop.set_visible(window_->id, false);
  state_ = host::WindowState::Hidden;
  hidden_order_ = ++hides;
}

void AppHost::close_window(wsys::EventLoop& loop) {
  if (window_) {
    loop.set_visible(window_->id, false);
    (void)window_->pacing.first_frame.apply({FirstFrameTimer::Event::Cancel});
  }
  state_ = host::WindowState::Closed;
}

void AppHost::resized(wsys::EventLoop& loop, wsys::PhysicalSize size) {
  // A minimised window keeps its metrics.
  if (size.width == 0 || size.height == 0) return;
  const auto scale = static_cast<float>(loop.scale_factor(window_->id));
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    runtime.set_window_metrics(static_cast<float>(size.width) / scale,
                               static_cast<float>(size.height) / scale, scale);
  });
  request_window_redraw(loop);
}

void AppHost::request_window_redraw(wsys::EventLoop& loop) {
  if (!window_) return;
  const RedrawAsk asked = redraw_gate_request(window_->pacing.redraw, loop.now());
  window_->pacing.redraw = asked.gate;
  if (asked.ask) loop.request_redraw(window_->id);
}

void AppHost::run_host_frame(wsys::EventLoop&) {
  if (window_) {
    window_->pacing.input_ready.reset();
    window_->pacing.redraw = redraw_gate_begin(window_->pacing.redraw);
  }
  run_on_runtime(*hooks_, [](Runtime& runtime, AppHooks& app) { return runtime.host_frame(app); });
  ++counters_.frames;
  frame_pending_ = false;
  if (window_) window_->pacing.redraw = redraw_gate_end(window_->pacing.redraw);
}

void AppHost::window_event(wsys::EventLoop& loop, wsys::WindowId id, wsys::WindowEvent event) {
  if (!owns_window(id)) return;
  std::visit(Overload{
                 [&](const wsys::window_event::CloseRequested&) { close_window(loop); },
                 [&](const wsys::window_event::RedrawRequested&) { run_host_frame(loop); },
                 [&](const wsys::window_event::Resized& e) { resized(loop, e.size); },
                 [&](const auto&) {},
             },
             event);
  publish_shown();
}

void AppHost::runtime_wake(wsys::EventLoop& loop) {
  const Runtime& runtime = runtime_of(*hooks_);
  const bool wanted = runtime.wake.slot.target->take_pending();
  if (wanted && shown()) request_window_redraw(loop);
}

void AppHost::user_event(wsys::EventLoop& loop, HostEvent event) {
  ++counters_.user_events;
  if (!started_) {
    publish_shown();
    return;
  }
  if (event.kind != HostEventKind::Wake && window_) window_->pacing.input_ready.reset();
  switch (event.kind) {
    case HostEventKind::Sync:
      attachment_.sync_pending->store(false);
      break;
    case HostEventKind::RuntimeWake:
      runtime_wake(loop);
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
      }
      break;
    case HostEventKind::BringToFront:
      if (shown()) {
        if (loop.is_minimized(window_->id)) loop.set_minimized(window_->id, false);
        loop.focus_window(window_->id);
      }
      break;
    case HostEventKind::Move:
      if (const auto* p = std::get_if<wsys::PhysicalPosition>(&event.payload); p && window_) {
        loop.set_outer_position(window_->id, *p);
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
      }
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

bool AppHost::about_to_wait(wsys::EventLoop&) {
  return false;
}

void AppHost::frame_tick(wsys::EventLoop& loop, wsys::Instant now) {
  if (!window_) return;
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
  const bool keeps_hidden = spec_.hide_on_close && (state_ == host::WindowState::Hidden ||
                                                    state_ == host::WindowState::Unshown);
  const bool never_shown = state_ == host::WindowState::Unshown && !window_;
  if (state_ == host::WindowState::Closed || keeps_hidden || never_shown) return;
  state_ = host::WindowState::Closed;
  if (window_) loop.set_visible(window_->id, false);
  dismiss_popups();
}

void AppHost::run_quit_hook(wsys::EventLoop&) {}

void AppHost::hide(wsys::EventLoop& loop) {
  if (shown()) loop.set_visible(window_->id, false);
}

void AppHost::dismiss_popups() {
  // Pop-up menus and file dialogs come with their own steps; each close
  // runs on the runtime and must report that it ran.
  run_on_runtime(*hooks_, [](Runtime&, AppHooks&) {});
  run_on_runtime(*hooks_, [](Runtime&, AppHooks&) {});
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

bool AppHost::activate(wsys::EventLoop&, bool) {
  // No activation hook until the app runner gives one: not handled.
  return false;
}

void AppHost::sync_if_dirty(wsys::EventLoop&) {}

void AppHost::reopen_window(wsys::EventLoop& loop) {
  if (!started_ || state_ == host::WindowState::Closed) return;
  ensure_window(loop, true);
  publish_shown();
}

}  // namespace tarn
