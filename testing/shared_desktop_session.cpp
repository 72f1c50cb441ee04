#include "testing/shared_desktop_session.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace testing {
namespace {

// Sessions kept between journeys; a process running a binary's whole set
// asks for many kinds one after another, and keeps only the latest few.
constexpr std::size_t kKeptSessions = 2;

struct SessionPool {
  // The most recently given back last.
  std::vector<std::unique_ptr<DesktopSession>> idle;
  std::size_t started = 0;
};

SessionPool& pool() {
  static SessionPool sessions;
  return sessions;
}

}  // namespace

void GiveSessionBack::operator()(DesktopSession* given) const {
  std::unique_ptr<DesktopSession> session(given);
  // Whatever else the journey reported, this says why it could not go on.
  if (session->x().connection_lost() || !session->x().running())
    ADD_FAILURE() << "the desktop session's X server (" << session->x().display()
                  << ") ended during the journey";
  const base::Result<void> tidy = session->tidy_for_next_journey();
  session->end_journey();
  if (!tidy) {
    std::fprintf(stderr, "testing: the desktop session is not kept for the next journey: %s\n",
                 tidy.error().c_str());
    return;
  }
  std::vector<std::unique_ptr<DesktopSession>>& idle = pool().idle;
  idle.push_back(std::move(session));
  if (idle.size() > kKeptSessions) idle.erase(idle.begin());
}

base::Result<SharedDesktopSession> take_desktop_session(const DesktopSession::Options& options) {
  std::vector<std::unique_ptr<DesktopSession>>& idle = pool().idle;
  // A kept session whose X server ended while it waited is no session.
  std::erase_if(idle, [](const std::unique_ptr<DesktopSession>& s) { return !s->x().running(); });
  const auto kept = std::ranges::find_if(
      idle, [&](const std::unique_ptr<DesktopSession>& s) { return s->options() == options; });
  if (kept != idle.end()) {
    std::unique_ptr<DesktopSession> session = std::move(*kept);
    idle.erase(kept);
    session->begin_journey();
    return SharedDesktopSession(session.release());
  }
  auto started = DesktopSession::start(options);
  if (!started) return base::err(started.error());
  ++pool().started;
  return SharedDesktopSession(started->release());
}

std::size_t desktop_sessions_started() {
  return pool().started;
}

}  // namespace testing
