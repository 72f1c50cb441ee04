// The pop-up menus and file dialogs the handlers ask of a window.
#include <optional>
#include <utility>

#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/popup_menu_answers.h"
#include "tarn/runtime/input/file_dialog_answer.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/hooks_bracket.h"
#include "tarn/window/host/popup_menu_pump.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

bool AppHost::popup_menus(wsys::EventLoop& loop, bool wait) {
  const bool handled = run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks& app) {
    const bool delivered = popup_menu_deliver(popups_, runtime, app);
    // Ctrl+V, Shift+Insert and a field menu's Paste, in the order their
    // turns came: the field focused now takes what the clipboard holds.
    if (std::exchange(runtime.pending.paste_request, false)) paste_to_focused(clipboard_, runtime);
    return popup_menu_pump(popups_, runtime, app, shown(), wait) || delivered;
  });
  const std::optional<wsys::KeyboardMoveResize> grab = std::exchange(*keyboard_grab_, std::nullopt);
  if (grab && shown()) loop.keyboard_move_resize(window_->id, *grab);
  return handled;
}

void AppHost::refuse_hidden_dialogs() {
  if (window_ && (shown() || shown_once_)) return;
  // Nothing shows that a dialog could belong to.
  run_on_runtime(*hooks_, [](Runtime& runtime, AppHooks&) {
    fail_file_dialog_request(runtime.window, runtime.input,
                             "cannot open a file dialog while the window is hidden");
  });
}

void AppHost::dismiss_popups() {
  const Bracket bracket(*this);
  // Every menu and dialog a handler still waits for is answered before the
  // window goes.
  run_on_runtime(*hooks_,
                 [this](Runtime& rt, AppHooks& app) { close_popup_menus(popups_, rt, app); });
  close_file_dialogs();
}

}  // namespace tarn
