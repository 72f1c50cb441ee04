#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tarn/runtime/app_hooks.h"
#include "tarn/window/host/frame_pacing.h"
#include "tarn/window/window_host.h"
#include "tarn/window/window_spec.h"

namespace tarn {

namespace host {
// Where a host's window is in its life; the runtime's `WindowState` is
// another record.
enum class WindowState : std::uint8_t { Unshown = 0, Shown = 1, Hidden = 2, Closed = 3 };
}  // namespace host

// A place-only or resize request with what the host merges into it.
struct SizeRequest {
  std::uint8_t kind = 0;
  float width = 0.0f;
  float height = 0.0f;
  bool transition = false;
  double transition_seconds = 0.0;
  std::uint8_t animate = 0;
  bool center = false;
  friend bool operator==(const SizeRequest&, const SizeRequest&) = default;
};
// A size-request event merged into the pending request; `transitions_off`
// keeps a resize's transition disabled.
[[nodiscard]] SizeRequest merge_size_request(std::optional<SizeRequest> pending,
                                             const SizeRequestPayload& event, bool transitions_off);

// The host of one application window: it owns the application's hooks
// (and the runtime inside them), the native window once it exists and the
// window's pacing state.
class AppHost final : public WindowHost {
 public:
  struct Counters {
    std::uint64_t turns = 0;
    // Turns that began because a deadline was reached or the loop polls.
    std::uint64_t deadline_turns = 0;
    std::uint64_t user_events = 0;
    std::uint64_t frames = 0;
  };

  AppHost(WindowSpec spec, std::unique_ptr<AppHooks> hooks, wsys::Proxy sender, std::uint64_t slot);

  void new_events(wsys::EventLoop& loop, const wsys::StartCause& cause) override;
  [[nodiscard]] std::optional<wsys::Instant> next_wake(wsys::EventLoop& loop) override;
  void resume(wsys::EventLoop& loop) override;
  void user_event(wsys::EventLoop& loop, HostEvent event) override;
  [[nodiscard]] bool owns_window(wsys::WindowId id) const override;
  void window_event(wsys::EventLoop& loop, wsys::WindowId id, wsys::WindowEvent event) override;
  bool about_to_wait(wsys::EventLoop& loop) override;
  void frame_tick(wsys::EventLoop& loop, wsys::Instant now) override;
  [[nodiscard]] bool is_closed() const override { return state_ == host::WindowState::Closed; }
  void on_exit(wsys::EventLoop& loop) override;
  void run_quit_hook(wsys::EventLoop& loop) override;
  void hide(wsys::EventLoop& loop) override;
  void mark_close_requested() override { close_requested_ = true; }
  void dismiss_popups() override;
  [[nodiscard]] bool keep_alive_when_closed() const override {
    return spec_.keep_alive_when_closed;
  }
  [[nodiscard]] const std::string& label() const override { return *spec_.label; }
  [[nodiscard]] HostStatus status(wsys::EventLoop& loop) override;
  bool activate(wsys::EventLoop& loop, bool some_window_showing) override;
  void sync_if_dirty(wsys::EventLoop& loop) override;
  void reopen_window(wsys::EventLoop& loop) override;

  // One host frame: the redraw event's and the late tick's.
  void run_host_frame(wsys::EventLoop& loop);
  // The one way the host asks for a redraw.
  void request_window_redraw(wsys::EventLoop& loop);

  [[nodiscard]] host::WindowState state() const { return state_; }
  [[nodiscard]] std::optional<wsys::WindowId> window_id() const;
  [[nodiscard]] const WindowPacing* pacing() const { return window_ ? &window_->pacing : nullptr; }
  [[nodiscard]] const Counters& counters() const { return counters_; }
  [[nodiscard]] bool close_requested() const { return close_requested_; }
  [[nodiscard]] const std::optional<SizeRequest>& size_request() const { return size_request_; }
  [[nodiscard]] AppHooks& hooks() { return *hooks_; }

 private:
  struct Window {
    wsys::WindowId id;
    WindowPacing pacing;
  };

  void ensure_window(wsys::EventLoop& loop, bool activate);
  void hide_window(wsys::EventLoop& loop);
  void close_window(wsys::EventLoop& loop);
  void resized(wsys::EventLoop& loop, wsys::PhysicalSize size);
  void runtime_wake(wsys::EventLoop& loop);
  void publish_shown();
  [[nodiscard]] bool shown() const { return window_ && state_ == host::WindowState::Shown; }

  WindowSpec spec_;
  std::unique_ptr<AppHooks> hooks_;
  wsys::Proxy sender_;
  std::uint64_t slot_;
  std::optional<Window> window_;
  host::WindowState state_ = host::WindowState::Unshown;
  std::uint64_t hidden_order_ = 0;
  bool started_ = false;
  bool close_requested_ = false;
  bool open_inactive_ = false;
  bool frame_pending_ = true;
  std::uint64_t frame_sequence_ = 0;
  std::optional<std::pair<float, float>> min_override_;
  std::optional<SizeRequest> size_request_;
  WindowHandle::Attachment attachment_;
  Counters counters_;
};

// Builds a window's host from its declaration and the application's hooks; the
// native window comes at the loop's resume.
[[nodiscard]] std::unique_ptr<AppHost> open_window(WindowSpec spec, std::unique_ptr<AppHooks> hooks,
                                                   wsys::Proxy sender, std::uint64_t slot);

}  // namespace tarn
