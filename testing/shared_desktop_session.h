#pragma once

// Desktop sessions a test process keeps for its journeys. Starting a
// session (the X server, openbox, the bus and the services a journey asks
// for) costs more than many journeys; journeys that ask for the same
// session run one after another on one, each with its own folders and
// programs and each finding the session as a new one would be.

#include <cstddef>
#include <memory>

#include "base/result.h"
#include "testing/desktop_session.h"

namespace testing {

// Ends the journey and gives its session back for the next journey that
// asks for the same, unless the journey left it in a state a new session
// would not be in: then the session is stopped, with one line saying why.
struct GiveSessionBack {
  void operator()(DesktopSession* session) const;
};

// A journey's hold on a session of the process's.
using SharedDesktopSession = std::unique_ptr<DesktopSession, GiveSessionBack>;

// A session with `options` and a journey begun on it: one given back
// before with the same options, else a new one.
base::Result<SharedDesktopSession> take_desktop_session(const DesktopSession::Options& options);

// How many sessions this process has started for its journeys.
[[nodiscard]] std::size_t desktop_sessions_started();

}  // namespace testing
