#include "platform/wsys/x_faults.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace wsys {

namespace {

// SDL's connection, the desktop settings' one and the GPU layer's, with
// room for the workers'.
constexpr std::size_t kOwnConnections = 8;
// Failed requests of other kinds are reported, this many at most.
constexpr int kReportedErrors = 8;

struct XFaults {
  std::array<std::atomic<Display*>, kOwnConnections> own{};
  std::atomic<bool> lost{false};
  std::atomic<int> reported{0};
  // Set once, before any of the loop's connections is watched.
  XErrorHandler previous_error = nullptr;
  XIOErrorHandler previous_io = nullptr;
  std::mutex mutex;
  std::vector<std::uint64_t> gone;
};

XFaults& faults() {
  static XFaults f;
  return f;
}

bool own_connection(Display* display) {
  return std::ranges::any_of(
      faults().own, [display](const std::atomic<Display*>& own) { return own.load() == display; });
}

void report_failed_request(Display* display, const XErrorEvent& error) {
  if (faults().reported.fetch_add(1) >= kReportedErrors) return;
  std::array<char, 160> text{};
  XGetErrorText(display, error.error_code, text.data(), static_cast<int>(text.size()));
  std::fprintf(stderr, "wsys: an X request failed (%s, request %d.%d); going on\n", text.data(),
               error.request_code, error.minor_code);
}

int on_x_error(Display* display, XErrorEvent* error) {
  XFaults& f = faults();
  if (!own_connection(display)) return f.previous_error ? f.previous_error(display, error) : 0;
  // A window or its drawable that another program destroyed; the loop
  // decides whether it was one of its own.
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    note_gone_window(error->resourceid);
  } else {
    report_failed_request(display, *error);
  }
  return 0;
}

int on_x_io_error(Display* display) {
  XFaults& f = faults();
  if (!own_connection(display)) return f.previous_io ? f.previous_io(display) : 0;
  f.lost = true;
  return 0;
}

// Xlib ends the process after the handler unless the connection has an
// exit handler that returns; the loop then ends through its quit.
void on_x_io_exit(Display*, void*) {
  faults().lost = true;
}

}  // namespace

void watch_x_faults(Display* display) {
  if (display == nullptr) return;
  XFaults& f = faults();
  static std::once_flag installed;
  std::call_once(installed, [&f] {
    f.previous_error = XSetErrorHandler(on_x_error);
    f.previous_io = XSetIOErrorHandler(on_x_io_error);
  });
  if (own_connection(display)) return;
  for (std::atomic<Display*>& own : f.own) {
    Display* empty = nullptr;
    if (own.compare_exchange_strong(empty, display)) break;
  }
  XSetIOErrorExitHandler(display, on_x_io_exit, nullptr);
}

bool x_server_lost() {
  return faults().lost.load();
}

std::vector<std::uint64_t> take_gone_windows() {
  XFaults& f = faults();
  const std::lock_guard lock(f.mutex);
  return std::exchange(f.gone, {});
}

void note_gone_window(std::uint64_t window) {
  XFaults& f = faults();
  const std::lock_guard lock(f.mutex);
  if (std::ranges::find(f.gone, window) == f.gone.end()) f.gone.push_back(window);
}

}  // namespace wsys
