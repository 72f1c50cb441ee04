#include "platform/os/session_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/fatal.h"
#include "base/thread_name.h"
#include "platform/os/bus.h"

namespace os {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

sigset_t session_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

struct WatchState {
  std::once_flag started;
  int signal_fd = -1;
  std::atomic<int> inhibitor = -1;
  // The session thread's logind link, when logind runs.
  std::optional<bus::Connection> logind;
  std::vector<bus::Slot> slots;
  std::string logind_owner;
};

WatchState& state() {
  static WatchState held;
  return held;
}

void take_inhibitor(WatchState& s) {
  if (!s.logind || s.inhibitor >= 0) return;
  auto call = s.logind->new_call(kLogind, kLogindPath, kManager, "Inhibit");
  if (!call) return;
  call->string("shutdown").string("Morvex").string("Runs its quit hooks").string("delay");
  auto reply = s.logind->call(*call);
  if (!reply) return;
  auto fd = reply->read_fd();
  if (fd) s.inhibitor = *fd;
}

// logind may be absent (no system bus, or no login1 on it): then only the
// signals end the session.
void connect_logind(WatchState& s, const std::function<void(SessionEvent, int)>& on_event) {
  auto bus = bus::Connection::open(bus::BusKind::System);
  if (!bus) return;
  auto owner = bus->name_owner(kLogind);
  if (!owner || !*owner) return;
  s.logind = std::move(*bus);
  s.logind_owner = **owner;
  auto match = s.logind->match_signal(
      "", kLogindPath, kManager, "PrepareForShutdown", [&s, on_event](bus::Message& signal) {
        // Only logind itself announces a shutdown.
        if (signal.sender() != s.logind_owner) return;
        auto starting = signal.read_boolean();
        if (!starting) return;
        on_event(*starting ? SessionEvent::Shutdown : SessionEvent::ShutdownCancelled, 0);
        // The next shutdown is delayed again.
        if (!*starting) take_inhibitor(s);
      });
  if (!match) {
    s.logind.reset();
    return;
  }
  s.slots.push_back(std::move(*match));
  take_inhibitor(s);
}

void session_thread_main(std::function<void(SessionEvent, int)> on_event) {
  base::set_thread_name("tarn-session");
  WatchState& s = state();
  connect_logind(s, on_event);
  for (;;) {
    std::vector<pollfd> fds{{s.signal_fd, POLLIN, 0}};
    if (s.logind) fds.push_back({s.logind->fd(), s.logind->events(), 0});
    int timeout = -1;
    if (s.logind) {
      if (auto limit = s.logind->timeout()) timeout = static_cast<int>(limit->count());
    }
    ::poll(fds.data(), fds.size(), timeout);
    signalfd_siginfo info{};
    while (::read(s.signal_fd, &info, sizeof info) == sizeof info)
      on_event(SessionEvent::Signal, static_cast<int>(info.ssi_signo));
    if (s.logind && !s.logind->dispatch()) {
      s.slots.clear();
      s.logind.reset();
    }
  }
}

}  // namespace

SessionWatch& SessionWatch::start() {
  static SessionWatch watch;
  WatchState& s = state();
  std::call_once(s.started, [&s] {
    sigset_t set = session_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    s.signal_fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    // Without it no signal could end the session: only fd exhaustion at
    // start-up, which nothing outside controls, gets here.
    if (s.signal_fd < 0) base::fatal("signalfd failed");
  });
  return watch;
}

SessionWatch* SessionWatch::current() {
  return state().signal_fd >= 0 ? &start() : nullptr;
}

void SessionWatch::watch(std::function<void(SessionEvent, int)> on_event) {
  static std::once_flag watching;
  std::call_once(watching, [&] { std::thread(session_thread_main, std::move(on_event)).detach(); });
}

void SessionWatch::release_inhibitor() {
  WatchState& s = state();
  const int fd = s.inhibitor.exchange(-1);
  if (fd >= 0) ::close(fd);
}

void SessionWatch::die_of(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  // Other threads still block it; the default action above ends the
  // process as soon as it is delivered to this thread.
  std::_Exit(128 + signal);
}

}  // namespace os
