#pragma once

// A tarn window of one scripted scene in a forked child process, for the
// tests that drive a real window through the X server.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "tarn/el/el.h"
#include "tarn/popup_menu/popup_menu_view.h"

namespace tarn {
class AppHost;
}

namespace tarn::testing {

struct ChildWindow {
  std::string title;
  float width = 400.0f;  // points
  float height = 300.0f;
  // Built anew for every frame's view.
  std::function<El()> view;
};

// What a window's scene may add: how it draws pop-up menus (it shows none
// without a look), and the application's own key and tick callbacks.
struct ChildWindowHooks {
  PopupMenuLook popup_look;
  std::function<bool(const KeyEvent&, HandlerCx&)> on_key;
  std::function<bool(double clock, HandlerCx&)> on_tick;
};

// Runs the window on `display` with the tests' own fonts until it closes,
// then ends the process: status 0 when the event loop ended well, 3 when
// not. Call it in the child after fork.
[[noreturn]] void run_child_window(const std::string& display, ChildWindow window,
                                   ChildWindowHooks extra = {});

// Sets up a forked child for a GPU-first window on `display`, drawn by
// lavapipe with the tests' own fonts. Call it in the child after fork.
void use_gpu_child_environment(const std::string& display);

// The child's exit status once it ends; after `limit` it is killed and the
// answer is -1, as for a child that did not exit normally.
[[nodiscard]] int wait_child_exit(pid_t pid,
                                  std::chrono::milliseconds limit = std::chrono::seconds(20));

// One line a child wrote on `fd`, without its end; empty when none came
// whole within `limit`.
[[nodiscard]] std::string read_child_line(int fd, std::chrono::milliseconds limit);

// The window stands still: no retry or redraw waits and the runtime asks
// for no later frame.
[[nodiscard]] bool window_settled(AppHost& host);

}  // namespace tarn::testing
