#pragma once

// The end of the desktop session: SIGTERM and SIGHUP read from a signalfd
// on a "tarn-session" thread, and, where logind runs, its
// PrepareForShutdown under a delay inhibitor.

#include <cstdint>
#include <functional>

namespace os {

enum class SessionEvent : std::uint8_t {
  // SIGTERM or SIGHUP: the session (or the user) ends this process.
  Signal,
  // logind: the machine shuts down.
  Shutdown,
  // logind: a shutdown announced earlier was called off.
  ShutdownCancelled,
};

class SessionWatch {
 public:
  // Blocks SIGTERM and SIGHUP. Called first thing, before any thread
  // exists, so that every thread inherits the mask and only the watch
  // reads them; children get a clear mask at spawn. Once per process.
  static SessionWatch& start();
  // The watch, once started.
  static SessionWatch* current();

  // Starts the "tarn-session" thread once; `on_event` runs on it, with
  // the signal's number for Signal (0 otherwise).
  void watch(std::function<void(SessionEvent, int signal)> on_event);
  // Gives logind's delay inhibitor back, so that a shutdown goes on; a
  // cancelled shutdown takes a new one.
  void release_inhibitor();

  // Ends the process by the signal's default action.
  [[noreturn]] static void die_of(int signal);

 private:
  SessionWatch() = default;
};

}  // namespace os
