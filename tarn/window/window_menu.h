#pragma once

// The window's own menu (restore, move, size, minimise, maximise, close)
// for a window
// that draws its caption: the window manager's where it offers one, else a
// pop-up menu of the window.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/wsys/event_loop.h"

#include "tarn/states/key.h"
#include "tarn/states/popup_menu.h"

namespace tarn {

// What a key asks of the window itself; the values are the ones the key
// carries to the runtime.
enum class WindowKeyAction : std::uint8_t { OpenWindowMenu = 3, None = 4 };

// Alt+Space, with or without Shift but without Control or Logo, opens the
// window menu of a window with a caption; a release is judged as a press.
[[nodiscard]] WindowKeyAction window_key_action(const KeyEvent& key, bool has_caption);

// Where the menu's Move and Size leave the window manager's keyboard move
// or resize for the window, which starts it once the menu has answered.
using KeyboardGrabCell = std::shared_ptr<std::optional<wsys::KeyboardMoveResize>>;

// The pop-up of the window menu at the window point: restore only while
// maximised, move only while not, size and maximise only while not and
// when the window resizes, minimise and close always. Its answer carries
// the chosen command out through the handler context, Move and Size
// through `grab`.
[[nodiscard]] std::shared_ptr<PopupMenuRequest> window_menu_request(float x, float y,
                                                                    bool maximised, bool resizable,
                                                                    KeyboardGrabCell grab);

}  // namespace tarn
