#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/result.h"
#include "platform/wsys/event_loop.h"

namespace wsys {

// The event loop over SDL2 on X11; one per process at a time. Fails with
// SDL's reason when no display can be opened.
[[nodiscard]] base::Result<std::unique_ptr<EventLoop>> make_sdl_loop();

// The process whose window the window manager keeps active, read over a
// connection of its own; none without a window manager or an active
// window that names its process. The loop's thread: Xlib's error handler
// is process-wide.
[[nodiscard]] std::optional<std::uint32_t> active_window_pid();

}  // namespace wsys
