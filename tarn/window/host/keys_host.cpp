// The keyboard of a window: its focus, input-method reports and key
// presses, as the runtime takes them.
#include <optional>
#include <utility>

#include "platform/atspi/bridge.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/host_keys.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/ime_input.h"
#include "tarn/window/key_input.h"
#include "tarn/window/run_on_runtime.h"
#include "tarn/window/window_menu.h"

namespace tarn {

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
  const KeyHeader header = key_header_from(event, modifiers_);
  bool queued = false;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    queued = key_entry(key_entry_records(runtime), header, std::move(key));
  });
  if (queued) request_window_redraw(loop);
}

}  // namespace tarn
