/*
 * Ties the window manager's active window to this process by process id, and hands that check and
 * the main window's show call to set_window_presence.
 */
#include "tarn/app/window_presence.h"

#include <unistd.h>

#include <utility>

#include "platform/wsys/sdl.h"
#include "tarn-notify/notification.h"

namespace tarn {

bool own_window_active() {
  const std::optional<std::uint32_t> pid = wsys::active_window_pid();
  return pid && *pid == static_cast<std::uint32_t>(::getpid());
}

void present_main_window(WindowHandle main) {
  set_window_presence(WindowPresence{[main = std::move(main)] { main.show(); }, own_window_active});
}

}  // namespace tarn
