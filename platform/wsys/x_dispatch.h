#pragma once

#include <span>

#include "platform/wsys/event_loop.h"

struct SDL_SysWMmsg;
union _XEvent;

namespace wsys {

// A part of the SDL loop that follows X events of SDL's own connection:
// the desktop's settings, the stacking that may cover a window, a drag
// from another program. Each reader picks out the events it wants and
// passes over the rest; a new one is added to the loop's list of readers.
class XEventReader {
 public:
  virtual void read_x_event(const _XEvent& event, LoopHandler& handler) = 0;

 protected:
  XEventReader() = default;
  ~XEventReader() = default;
  XEventReader(const XEventReader&) = default;
  XEventReader& operator=(const XEventReader&) = default;
};

// Hands an X event SDL passed on to every reader, in their order; a
// message from another window system, or none, reaches none of them.
void dispatch_x11(const SDL_SysWMmsg* message, std::span<XEventReader* const> readers,
                  LoopHandler& handler);

}  // namespace wsys
