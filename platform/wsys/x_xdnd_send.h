#pragma once

// Sending one XDND message: the drop target's replies and the drag
// source's requests are the same 32-bit client message to another
// program's window. Xlib stays out of this header.

#include "platform/wsys/xdnd_message.h"

struct _XDisplay;

namespace wsys::xdnd {

// Sends `items` as a client message of `type` to the window `to` and
// flushes, so the peer hears it before the loop sleeps.
void send_message(_XDisplay* display, unsigned long to, unsigned long type, const Items& items);

}  // namespace wsys::xdnd
