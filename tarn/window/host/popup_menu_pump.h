#pragma once

// The window's side of the pop-up menus handlers ask for: each queued
// request is shown in the window, one at a time, and its result handed
// back to the runtime once.

#include "tarn/popup_menu/popup_menu_slot.h"
#include "tarn/popup_menu/popup_menu_view.h"
#include "tarn/runtime/input/popup_menus.h"

namespace tarn {

class AppHooks;
class Runtime;

// The placed request as the window draws it: labels up to a NUL,
// shortcuts as key names joined with "+", at most 65535 items.
[[nodiscard]] PopupMenuView popup_menu_view_of(const PlacedMenuRequest& request, bool dark);

// Shows the next request in the window, at most one a call; a request
// that cannot show (refused, no window to show in, no look to draw it,
// or asked for while a menu shows) is answered at once with nothing.
// `wait`: a request anchored to an element waits while a rebuild is due,
// so that it opens where the element now is. Whether a request was
// handled.
bool popup_menu_pump(PopupMenuHost& host, Runtime& runtime, AppHooks& hooks, bool window_shown,
                     bool wait);

// Hands a finished menu's result to the runtime; a result the runtime
// refuses is printed and answered with nothing. Whether one was delivered.
bool popup_menu_deliver(PopupMenuHost& host, Runtime& runtime, AppHooks& hooks);

// The window closes or hides: the menu goes, and nothing it finished with
// is delivered; the requests still waiting are answered with nothing.
void close_popup_menus(PopupMenuHost& host, Runtime& runtime, AppHooks& hooks);

}  // namespace tarn
