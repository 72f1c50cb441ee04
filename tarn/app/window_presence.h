#pragma once

// The app runner answers for its main window wherever tarn asks whether
// the program is in front or wants it brought forward (a notification's
// click, the foreground check before a notification).

#include "tarn/window/window_handle.h"

namespace tarn {

// Whether the window the window manager keeps active belongs to this
// process; false without a window manager.
[[nodiscard]] bool own_window_active();

// Fills the process's window-presence slot with `main`: bringing it to
// the front shows and activates it.
void present_main_window(WindowHandle main);

}  // namespace tarn
