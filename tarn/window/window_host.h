#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/wsys/event_loop.h"
#include "tarn/window/host_event.h"

namespace tarn {

// What the loop handler reads of a host to decide on reopening and
// quitting.
struct HostStatus {
  // Present only while the host is hidden; larger is hidden more recently.
  std::optional<std::uint64_t> hidden_order;
  bool visible = false;
  bool shown_restored = false;
  bool shown_minimised = false;
  bool keep_alive_when_closed = false;
};

// One window of the application as the event loop drives it. The loop
// handler hands every loop callback to its hosts through these operations.
// Operations that may touch the native window take the loop, which owns
// the window-system side of every window.
class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual void new_events(wsys::EventLoop& loop, const wsys::StartCause& cause) = 0;
  // The next instant the host needs the loop; none: only an event.
  [[nodiscard]] virtual std::optional<wsys::Instant> next_wake(wsys::EventLoop& loop) = 0;
  virtual void resume(wsys::EventLoop& loop) = 0;
  virtual void user_event(wsys::EventLoop& loop, HostEvent event) = 0;
  [[nodiscard]] virtual bool owns_window(wsys::WindowId id) const = 0;
  virtual void window_event(wsys::EventLoop& loop, wsys::WindowId id, wsys::WindowEvent event) = 0;
  // True when the loop must poll rather than sleep.
  virtual bool about_to_wait(wsys::EventLoop& loop) = 0;
  virtual void frame_tick(wsys::EventLoop& loop, wsys::Instant now) = 0;
  [[nodiscard]] virtual bool is_closed() const = 0;
  virtual void on_exit(wsys::EventLoop& loop) = 0;
  virtual void run_quit_hook(wsys::EventLoop& loop) = 0;
  virtual void hide(wsys::EventLoop& loop) = 0;
  virtual void mark_close_requested() = 0;
  virtual void dismiss_popups() = 0;
  [[nodiscard]] virtual bool keep_alive_when_closed() const = 0;
  [[nodiscard]] virtual const std::string& label() const = 0;
  [[nodiscard]] virtual HostStatus status(wsys::EventLoop& loop) = 0;
  // Whether the application handled the activation.
  virtual bool activate(wsys::EventLoop& loop, bool some_window_showing) = 0;
  virtual void sync_if_dirty(wsys::EventLoop& loop) = 0;
  virtual void reopen_window(wsys::EventLoop& loop) = 0;
};

// The host to reopen on an activation, by its index in `statuses`; none
// while some window shows restored.
[[nodiscard]] std::optional<std::size_t> pick_reopen_target(std::span<const HostStatus> statuses);

}  // namespace tarn
