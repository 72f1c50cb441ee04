#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tarn-core/trace.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/popup_menu_pump.h"
#include "tarn/window/host_event.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {
namespace {

// Handlers that keep asking for a close from the close hook itself stop
// being served here; the next sync serves them.
constexpr int kRequestPasses = 8;

// The window toggles the runtime's handlers asked for, cleared as read.
struct WindowToggles {
  std::optional<std::string> title;
  bool maximize = false;
  bool fullscreen = false;
  bool minimize = false;
};

WindowToggles take_window_toggles(Runtime& rt) {
  WindowToggles toggles;
  if (std::exchange(rt.window.title_changed, false)) toggles.title = rt.window.title;
  toggles.maximize = std::exchange(rt.window.window_commands[0], 0) != 0;
  toggles.fullscreen = std::exchange(rt.window.window_commands[1], 0) != 0;
  toggles.minimize = std::exchange(rt.window.minimize_request, std::nullopt).has_value();
  return toggles;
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
  if (shown() && toggles.minimize) loop.set_minimized(window_->id, true);
  for (int pass = 0; pass < kRequestPasses; ++pass) {
    if (!take_close_request(loop)) break;
    if (state_ == host::WindowState::Closed || loop.exiting()) break;
  }
}

bool AppHost::take_close_request(wsys::EventLoop& loop) {
  const ExitRequest request = run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) {
    return std::exchange(rt.window.exit_request, ExitRequest::None);
  });
  switch (request) {
    case ExitRequest::None:
      return false;
    case ExitRequest::CloseWindow:
      close_window(loop);
      break;
    case ExitRequest::Quit:
    case ExitRequest::QuitAndRelaunch:
      request_quit(request == ExitRequest::QuitAndRelaunch);
      break;
  }
  return runtime_view().window.exit_request != ExitRequest::None;
}

void AppHost::request_quit(bool relaunch) {
  const QuitCause cause = relaunch ? QuitCause::AppRelaunch : QuitCause::App;
  // A loop that has ended drops it: the quit is under way already.
  (void)sender_.send(std::make_unique<PostedHostEvent>(
      HostEvent{HostEventKind::Quit, slot_, static_cast<std::uint8_t>(cause)}));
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
  if (window_) (void)window_->pacing.first_frame.apply({FirstFrameTimer::Event::Cancel});
  switch (state_) {
    case host::WindowState::Closed:
      return;
    case host::WindowState::Hidden:
      if (spec_.hide_on_close) return;
      break;
    case host::WindowState::Unshown:
      if (!window_ || spec_.hide_on_close) return;
      break;
    case host::WindowState::Shown:
      break;
  }
  trace_mark("window.close");
  const bool destroy = !spec_.hide_on_close && std::exchange(close_requested_, false);
  close_requested_ = false;
  if (!destroy && shown()) make_invisible(loop);
  trace_mark("window.close.hidden");
  hooks_->close();
  trace_mark("window.close.hooked");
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
  if (spec_.hide_on_close) {
    hide_window(loop);
    return;
  }
  if (!destroy) make_invisible(loop);
  trace_mark("window.hidden");
  state_ = host::WindowState::Closed;
  dismiss_popups();
}

}  // namespace tarn
