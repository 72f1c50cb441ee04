/*
 * Drops messages that are absent or not from X11, then lends the contained XEvent by reference to
 * each reader in span order.
 */
#include "platform/wsys/x_dispatch.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace wsys {

void dispatch_x11(const SDL_SysWMmsg* message, std::span<XEventReader* const> readers,
                  LoopHandler& handler) {
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& event = message->msg.x11.event;
  for (XEventReader* reader : readers)
    reader->read_x_event(event, handler);
}

}  // namespace wsys
