#pragma once

#include <memory>

#include "base/result.h"
#include "platform/wsys/event_loop.h"

namespace wsys {

// The event loop over SDL2 on X11; one per process at a time. Fails with
// SDL's reason when no display can be opened.
[[nodiscard]] base::Result<std::unique_ptr<EventLoop>> make_sdl_loop();

}  // namespace wsys
