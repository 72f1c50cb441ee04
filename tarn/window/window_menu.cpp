/*
 * Decides when a key opens the window menu and builds that menu as a pop-up request whose answer
 * callback runs the chosen command. An entry's id is what comes back as the choice, so the ids
 * given in the request and those compared in run_command must stay the same words. The commands
 * act through the handler context or the shared grab cell, not on the window directly.
 */
#include "tarn/window/window_menu.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tarn/runtime/commit/caption_button.h"
#include "tarn/runtime/input/shortcut.h"
#include "tarn/runtime/interaction/physical_key.h"
#include "tarn/runtime/window_link/window_requests.h"

namespace tarn {
namespace {

popup_menu::MenuEntry command(std::string id, std::string label, bool enabled) {
  popup_menu::MenuEntry entry;
  entry.id = std::move(id);
  entry.label = std::move(label);
  entry.enabled = enabled;
  return entry;
}

void run_command(std::string_view chosen, const KeyboardGrabCell& grab, HandlerCx& cx) {
  if (chosen == "move") {
    *grab = wsys::KeyboardMoveResize::Move;
  } else if (chosen == "size") {
    *grab = wsys::KeyboardMoveResize::Size;
  } else if (chosen == "minimize") {
    // The context's optional request slot carries the minimise's order.
    cx.optional_request = next_window_request_order();
  } else if (chosen == "restore" || chosen == "maximize") {
    // One toggle serves both, because the menu enables restore only while maximised and maximise
    // only while not.
    cx.toggle_maximize = true;
  } else if (chosen == "close") {
    cx.request_exit(ExitRequest::CloseWindow);
  }
}

}  // namespace

WindowKeyAction window_key_action(const KeyEvent& key, bool has_caption) {
  const bool alt_space = key.key.kind == Key::Kind::Text && key.key.text == " " && key.alt &&
                         !key.control && !key.meta;
  return alt_space && has_caption ? WindowKeyAction::OpenWindowMenu : WindowKeyAction::None;
}

std::shared_ptr<PopupMenuRequest> window_menu_request(float x, float y, bool maximised,
                                                      bool resizable, KeyboardGrabCell grab) {
  auto request = std::make_shared<PopupMenuRequest>();
  popup_menu::MenuEntry close = command("close", "Close", true);
  close.shortcut_key = static_cast<std::uint8_t>(PhysicalKey::F4);
  close.shortcut_modifiers = kShortcutAlt;
  popup_menu::MenuEntry separator;
  separator.kind = popup_menu::EntryKind::Separator;
  // A resizable window that is maximised gives false here, so Size and Maximize are disabled while
  // Restore is enabled.
  const bool resizes = resizable && !maximised;
  request->menu.entries = {command("restore", "Restore", maximised),
                           command("move", "Move", !maximised),
                           command("size", "Size", resizes),
                           command("minimize", "Minimize", true),
                           command("maximize", "Maximize", resizes),
                           separator,
                           std::move(close)};
  request->x = x;
  request->y = y;
  // The callback owns a share of the grab cell, so the cell is still there if the answer comes
  // after the caller has dropped its own.
  request->on_answer =
      PopupMenuAnswer([grab = std::move(grab)](const StatesView&, std::optional<std::string> chosen,
                                               HandlerCx& cx) {
        // No choice (Escape, a press outside) runs nothing.
        if (chosen) run_command(*chosen, grab, cx);
      });
  return request;
}

}  // namespace tarn
