#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarn-core/trace.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tooling/interaction/perf_switch.h"
#include "tarn/runtime/tooling/interaction/tracker.h"
#include "tarn/window/host/app_host.h"

#include "platform/atspi/bridge.h"
#include "tarn/window/host/popup_menu_pump.h"
#include "tarn/window/host/size_placement.h"
#include "tarn/window/host_event.h"
#include "tarn/window/monitors.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {
namespace {

// Handlers that keep asking for a close or a minimise, from a close hook
// or a menu's answer, stop being served here; the next sync serves them.
constexpr int kRequestPasses = 8;

// The window toggles the runtime's handlers asked for, cleared as read.
struct WindowToggles {
  std::optional<std::string> title;
  bool maximize = false;
  bool fullscreen = false;
  std::optional<ScreenPoint> move;
  std::optional<WindowPlacement> placement;
};

// A handler's window frame request joins the size request as a host
// event of its kind would.
std::optional<SizeRequestPayload> take_window_frame(Runtime& rt, AppHooks&) {
  const std::optional<WindowFrameRequest> frame =
      std::exchange(rt.window.window_frame, std::nullopt);
  if (!frame) return std::nullopt;
  const bool animate = std::exchange(rt.window.window_frame_animate, false);
  rt.window.window_frame_motion.reset();
  const auto [width, height] = window_frame_size(*frame);
  return SizeRequestPayload{frame->variant, width, height,
                            static_cast<std::uint8_t>(animate ? 1 : 0), (frame->d & 1) != 0};
}

WindowToggles take_window_toggles(Runtime& rt) {
  WindowToggles toggles;
  MergedTitle taken = merge_title_request(std::move(rt.window.title_request), TakeTitle{});
  rt.window.title_request = std::move(taken.cell);
  if (taken.changed) toggles.title = title_text(rt.window.title_request);
  toggles.maximize = std::exchange(rt.window.window_commands[0], 0) != 0;
  toggles.fullscreen = std::exchange(rt.window.window_commands[1], 0) != 0;
  toggles.move = std::exchange(rt.window.move_request, std::nullopt);
  toggles.placement = std::exchange(rt.window.placement_request, std::nullopt);
  return toggles;
}

// What one request pass takes from the runtime: the pending minimise and
// the close request. A minimise asked while the window is not on the
// screen is held in the runtime until the window maps.
struct PassRequests {
  bool minimize = false;
  ExitRequest close = ExitRequest::None;
};

PassRequests take_pass_requests(Runtime& rt, bool on_screen) {
  PassRequests taken{false, std::exchange(rt.window.exit_request, ExitRequest::None)};
  if (on_screen)
    taken.minimize = std::exchange(rt.window.minimize_request, std::nullopt).has_value();
  return taken;
}

bool asks_again(const Runtime& rt, bool on_screen) {
  return rt.window.exit_request != ExitRequest::None ||
         (on_screen && rt.window.minimize_request.has_value());
}

}  // namespace

void toggle_maximize(wsys::EventLoop& loop, wsys::WindowId id, bool can_maximise) {
  if (loop.is_maximized(id)) {
    loop.set_maximized(id, false);
  } else if (can_maximise) {
    loop.set_maximized(id, true);
  }
}

void AppHost::apply_window_state(wsys::EventLoop& loop) {
  if (!started_ || state_ == host::WindowState::Closed) return;
  const WindowToggles toggles =
      run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) { return take_window_toggles(rt); });
  // A title asked for while there is no window counts as applied: the
  // window is made with the runtime's title.
  if (window_ && toggles.title) loop.set_title(window_->id, *toggles.title);
  if (shown() && toggles.maximize) toggle_maximize(loop, window_->id, spec_.resizable);
  if (shown() && toggles.fullscreen) {
    loop.set_fullscreen(window_->id, !loop.is_fullscreen(window_->id));
  }
  if (toggles.move) move_window(loop, {toggles.move->x, toggles.move->y});
  if (toggles.placement) {
    requested_position_.reset();
    placement_ = toggles.placement;
    apply_placement(loop);
  }
  if (const std::optional<SizeRequestPayload> frame = run_on_runtime(*hooks_, take_window_frame)) {
    size_request_ = merge_size_request(size_request_, *frame, false);
  }
  for (int pass = 0; pass < kRequestPasses; ++pass) {
    if (!request_pass(loop)) {
      if (state_ == host::WindowState::Closed || loop.exiting()) dismiss_popups();
      return;
    }
  }
}

bool AppHost::request_pass(wsys::EventLoop& loop) {
  const PassRequests asked = run_on_runtime(
      *hooks_, [this](Runtime& rt, AppHooks&) { return take_pass_requests(rt, on_screen()); });
  switch (asked.close) {
    case ExitRequest::CloseWindow:
      close_window(loop);
      break;
    case ExitRequest::Quit:
    case ExitRequest::QuitAndRelaunch:
      request_quit(asked.close == ExitRequest::QuitAndRelaunch);
      break;
    case ExitRequest::None:
      if (asked.minimize && !spec_.borderless) loop.set_minimized(window_->id, true);
      break;
  }
  if (state_ == host::WindowState::Closed || loop.exiting()) return false;
  if (size_request_) apply_size_request(loop);
  if (popup_menus(loop, true) && shown()) request_window_redraw(loop);
  return asks_again(runtime_view(), on_screen());
}

void AppHost::sync_window(wsys::EventLoop& loop, bool woken) {
  const AppSync synced = hooks_->sync();
  // Another thread has something for the application: its update runs in
  // the next frame.
  if (woken || synced.block.pending) {
    run_on_runtime(*hooks_, [](Runtime& runtime, AppHooks& app) {
      (void)runtime.end_handler(app, runtime.begin_handler(), true, false);
    });
  }
  const bool frame = woken || synced.block.pending || synced.ran || synced.needs_frame;
  if (frame && shown()) request_window_redraw(loop);
  apply_window_state(loop);
}

void AppHost::apply_size_request(wsys::EventLoop& loop) {
  const std::optional<SizeRequest> request = std::exchange(size_request_, std::nullopt);
  if (!request) return;
  std::optional<LogicalPair> size;
  if (request->kind == SizeRequestKind::ResizeAndPlace) {
    const std::optional<LogicalPair> fallback =
        min_override_ ? std::optional(LogicalPair{min_override_->first, min_override_->second})
                      : std::nullopt;
    size = clamp_requested_size({request->width, request->height},
                                size_request_limits(spec_.min_size, fallback, spec_.max_size));
  }
  if (!window_) return;
  const wsys::WindowId id = window_->id;
  const std::optional<wsys::Monitor> monitor = loop.window_monitor(id);
  const std::optional<wsys::PhysicalPosition> position = loop.inner_position(id);
  // The window system reports no frame: the window's outer box is its
  // client area.
  const wsys::PhysicalSize current = client_size(loop);
  const double scale = loop.scale_factor(id);
  if (size) {
    resize_expectation_ = {ResizeExpectation::State::Announced, *size};
    loop.set_inner_size(id, physical_size_of(*size, scale));
  }
  if (spec_.fixed_placement || !position || !monitor) return;
  PlacementInput placement{*monitor,
                           *position,
                           current,
                           static_cast<double>(current.width),
                           static_cast<double>(current.height),
                           request->center};
  if (size) {
    const wsys::PhysicalSize outer = physical_size_of(*size, scale);
    placement.outer_width = outer.width;
    placement.outer_height = outer.height;
  }
  if (const std::optional<wsys::PhysicalPosition> placed = size_request_position(placement)) {
    loop.set_outer_position(id, *placed);
    refresh_origin(loop);
  }
}

void AppHost::move_window(wsys::EventLoop& loop, wsys::PhysicalPosition at) {
  placement_.reset();
  requested_position_ = at;
  if (!window_) return;
  loop.set_outer_position(window_->id, at);
  refresh_origin(loop);
}

void AppHost::apply_placement(wsys::EventLoop& loop) {
  if (!placement_ || !window_) return;
  const wsys::WindowId id = window_->id;
  const std::vector<wsys::Monitor> monitors = loop.monitors();
  const std::optional<std::uint64_t> picked =
      pick_placement_monitor(monitors, placement_->display, placement_->point, std::nullopt);
  const auto monitor = std::ranges::find(monitors, picked, &wsys::Monitor::id);
  // Without a monitor there is nothing to place the window on.
  if (monitor == monitors.end()) return;
  const Runtime& rt = runtime_view();
  const PlacedWindow placed = placement_geometry(
      *placement_, *monitor, {rt.metrics.logical_width, rt.metrics.logical_height});
  const auto scale = static_cast<float>(loop.scale_factor(id));
  resize_expectation_ = {ResizeExpectation::State::Announced,
                         {static_cast<float>(placed.size.width) / scale,
                          static_cast<float>(placed.size.height) / scale}};
  loop.set_inner_size(id, placed.size);
  loop.set_outer_position(id, placed.position);
  refresh_origin(loop);
}

void AppHost::refresh_origin(wsys::EventLoop& loop) {
  const wsys::WindowId id = window_->id;
  const bool changed = run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks&) {
    return refresh_window_origin(rt.metrics, loop.inner_position(id), loop.primary_monitor(),
                                 loop.scale_factor(id));
  });
  if (changed) request_window_redraw(loop);
  if (a11y_) {
    if (auto at = loop.inner_position(id)) {
      atspi::Bridge::shared().window_origin(a11y_->bridge_window, at->x, at->y);
    }
  }
}

void AppHost::request_quit(bool relaunch) {
  const QuitCause cause = relaunch ? QuitCause::AppRelaunch : QuitCause::App;
  // A loop that has ended drops it: the quit is under way already.
  (void)sender_.send(
      std::make_unique<PostedHostEvent>(HostEvent{HostEventKind::Quit, slot_, cause}));
}

void AppHost::make_invisible(wsys::EventLoop& loop) {
  if (!window_) return;
  // A menu shows only over its window.
  run_on_runtime(*hooks_,
                 [this](Runtime& rt, AppHooks& app) { close_popup_menus(popups_, rt, app); });
  cloak_event(loop, {CloakEvent::UncloakQuiet, loop.now(), false});
  loop.set_visible(window_->id, false);
  window_->mapped = false;
}

void AppHost::destroy_native_window(wsys::EventLoop& loop) {
  if (!window_) return;
  const wsys::WindowId id = window_->id;
  // The pixels go before the window they are copied into.
  window_.reset();
  loop.destroy_window(id);
}

// A user's close of the last window that keeps the program running ends
// the window; a close the application asks for, or one with another
// window still keeping the program, hides it first and marks it closed.
// A close hook that asks to quit ends the loop instead.
void AppHost::close_window(wsys::EventLoop& loop) {
  const bool hides = hides_on_close();
  drop_pending_minimise();
  if (window_) (void)window_->pacing.first_frame.apply({FirstFrameTimer::Event::Cancel});
  switch (state_) {
    case host::WindowState::Closed:
      return;
    case host::WindowState::Hidden:
      if (hides) return;
      break;
    case host::WindowState::Unshown:
      if (!window_ || hides) return;
      break;
    case host::WindowState::Shown:
      break;
  }
  trace_mark("window.close");
  const bool destroy = !hides && std::exchange(close_requested_, false);
  close_requested_ = false;
  if (!destroy && shown()) make_invisible(loop);
  trace_mark("window.close.hidden");
  hooks_->close();
  trace_mark("window.close.hooked");
  // The window's rollups leave now, before the loop's last flush waits for
  // what was sent: the runtime they live in outlasts the loop.
  if (tracing_on())
    run_on_runtime(*hooks_,
                   [](Runtime& rt, AppHooks&) { send_due_rollups(rt.interactions, true); });
  if (destroy) {
    destroy_native_window(loop);
    trace_mark("window.destroyed");
  }
  run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) { rt.run_host_hook(app, false); });
  const ExitRequest request = run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) {
    return std::exchange(rt.window.exit_request, ExitRequest::None);
  });
  if (request == ExitRequest::Quit || request == ExitRequest::QuitAndRelaunch) {
    request_quit(request == ExitRequest::QuitAndRelaunch);
    return;
  }
  if (hides) {
    hide_window(loop);
    return;
  }
  if (!destroy) make_invisible(loop);
  trace_mark("window.hidden");
  state_ = host::WindowState::Closed;
  dismiss_popups();
}

}  // namespace tarn
