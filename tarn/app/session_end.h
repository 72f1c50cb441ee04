#pragma once

// The end of the desktop session: the session watch's signals and logind's
// shutdown run the quit sequence and wait, a bounded time, for the quit
// hooks.

#include <cstdint>
#include <functional>

namespace tarn {

// The session events the quit sequence is advanced with.
enum class SessionEnd : std::uint8_t {
  // The session asks whether it may end.
  Query,
  Ends,
  Cancelled,
};

// What the quit sequence and the event loop give: advancing the quit,
// whether its hooks have run, and the loop's session hook, which posts the
// quit and answers whether that worked.
struct SessionLinks {
  std::function<void(SessionEnd)> advance_quit;
  std::function<bool()> quit_hooks_done;
  std::function<bool(SessionEnd)> session_hook;
};

// Connects the session watch (started first thing in the program) to
// end_session through `links`. Later calls replace the links.
void ensure_session_watch(SessionLinks links);

// `signal` is the signal that ends the session, 0 for logind's shutdown.
void end_session(bool ending, int signal);

}  // namespace tarn
