#pragma once

// What Xlib reports on the loop's own connections: a server that went
// away, and windows another program destroyed. Xlib's handlers are the
// process's; the errors of every other connection go on to the handlers
// that were there before, so their owners still see them.

#include <cstdint>
#include <vector>

struct _XDisplay;

namespace wsys {

// Installs the handlers (once) and counts `display` among the loop's own:
// a lost server no longer ends the process from inside Xlib, and a failed
// request on it no longer ends the process at all.
void watch_x_faults(_XDisplay* display);

// Whether a connection of the loop found its server gone. Xlib's calls on
// it return at once from then on.
[[nodiscard]] bool x_server_lost();

// The windows that a request's error or a DestroyNotify found destroyed
// since the last call, as X ids.
[[nodiscard]] std::vector<std::uint64_t> take_gone_windows();
void note_gone_window(std::uint64_t window);

}  // namespace wsys
