#include "tarn/app/session_end.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/os/session_watch.h"

namespace tarn {

using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kHookWait = std::chrono::seconds(3);

struct HeldLinks {
  std::mutex mutex;
  SessionLinks links;
};

HeldLinks& held() {
  static HeldLinks links;
  return links;
}

SessionLinks current_links() {
  std::lock_guard lock(held().mutex);
  return held().links;
}

void on_session_event(os::SessionEvent event, int signal) {
  switch (event) {
    case os::SessionEvent::Signal:
    case os::SessionEvent::Shutdown:
      end_session(true, signal);
      break;
    case os::SessionEvent::ShutdownCancelled:
      if (auto advance = current_links().advance_quit) advance(SessionEnd::Cancelled);
      break;
  }
}

// The quit hooks run on the main thread once the loop takes the posted
// quit; the session thread only waits for them, at most 3 s.
bool wait_for_quit_hooks(const SessionLinks& links) {
  const Clock::time_point deadline = Clock::now() + kHookWait;
  while (!links.quit_hooks_done || !links.quit_hooks_done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

void ensure_session_watch(SessionLinks links) {
  {
    std::lock_guard lock(held().mutex);
    held().links = std::move(links);
  }
  if (os::SessionWatch* watch = os::SessionWatch::current()) watch->watch(on_session_event);
}

void end_session(bool ending, int signal) {
  const SessionLinks links = current_links();
  if (links.advance_quit) links.advance_quit(ending ? SessionEnd::Ends : SessionEnd::Query);
  const bool posted =
      links.session_hook && links.session_hook(ending ? SessionEnd::Ends : SessionEnd::Query);
  os::SessionWatch* watch = os::SessionWatch::current();
  if (!posted) {
    // Nobody runs quit hooks: the signal does what it would have done.
    if (signal != 0) os::SessionWatch::die_of(signal);
    if (watch) watch->release_inhibitor();
    return;
  }
  const bool done = wait_for_quit_hooks(links);
  if (!done) std::fputs("tarn: the session ends before the windows' App::on_quit ran\n", stderr);
  if (watch) watch->release_inhibitor();
  // A signal still ends the process when the quit did not finish in time.
  if (!done && signal != 0) os::SessionWatch::die_of(signal);
}

}  // namespace tarn
