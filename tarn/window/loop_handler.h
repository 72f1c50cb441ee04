#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/wsys/event_loop.h"
#include "tarn/states/handler_cx.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/quit_sequence.h"

namespace tarn {

// The event loop's handler: owns the window hosts, one per slot, and turns
// every loop event into calls on them. Main thread only; lives as long as
// the loop.
class LoopHandler final : public wsys::LoopHandler {
 public:
  LoopHandler(DevOptions options, wsys::Proxy sender, WindowBuilder builder,
              std::function<void()> last_step);

  void on_event(wsys::EventLoop& loop, wsys::LoopEvent event) override;

  void new_events(wsys::EventLoop& loop, const wsys::StartCause& cause);
  void window_event(wsys::EventLoop& loop, wsys::WindowId id, wsys::WindowEvent event);
  void user_event(wsys::EventLoop& loop, HostEvent event);
  void resumed(wsys::EventLoop& loop);
  void about_to_wait(wsys::EventLoop& loop);
  void exiting(wsys::EventLoop& loop, const wsys::loop_event::Exiting& event);
  // Another program destroyed a window: the application quits, as it
  // cannot show that window again.
  void window_destroyed(wsys::EventLoop& loop);
  void quit_hosts(wsys::EventLoop& loop, QuitEvent event, bool hide_first);
  void reap_closed_hosts(wsys::EventLoop& loop);

  // The host in a slot; null for an empty or unknown slot.
  [[nodiscard]] WindowHost* host(std::size_t slot) const;
  [[nodiscard]] std::size_t slots() const { return hosts_.size(); }

 private:
  // The first resume: the builder's windows and their hosts.
  void open_windows(wsys::EventLoop& loop);
  void wake(wsys::EventLoop& loop);
  void activate(wsys::EventLoop& loop);
  void answer_pending_launches(wsys::EventLoop& loop);
  std::vector<HostStatus> statuses(wsys::EventLoop& loop) const;
  [[nodiscard]] bool keeps_alive() const;

  DevOptions options_;
  wsys::Proxy sender_;
  std::vector<std::unique_ptr<WindowHost>> hosts_;
  std::shared_ptr<std::int64_t> shared_cell_ = std::make_shared<std::int64_t>(-1);
  std::optional<WindowBuilder> pending_builder_;
  std::function<void()> last_step_;
};

}  // namespace tarn
