/*
 * Wraps five items in a client message event and sends it to one window.
 */
#include "platform/wsys/x_xdnd_send.h"

#include <X11/Xlib.h>

#include <cstddef>

namespace wsys::xdnd {

void send_message(Display* display, ::Window to, Atom type, const Items& items) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = to;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  for (std::size_t i = 0; i < items.size(); ++i)
    event.xclient.data.l[i] = static_cast<long>(items[i]);
  XSendEvent(display, to, False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace wsys::xdnd
