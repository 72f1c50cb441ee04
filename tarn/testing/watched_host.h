#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "tarn/window/host/app_host.h"

namespace tarn::testing {

// A window host that passes every operation to a real host and lets a test
// or a benchmark watch the user events it takes and act at each turn's end.
class WatchedHost final : public WindowHost {
 public:
  explicit WatchedHost(std::unique_ptr<AppHost> host) : host(std::move(host)) {}

  void new_events(wsys::EventLoop& l, const wsys::StartCause& c) override {
    if (before_turn) before_turn(l);
    host->new_events(l, c);
  }
  std::optional<wsys::Instant> next_wake(wsys::EventLoop& l) override { return host->next_wake(l); }
  void resume(wsys::EventLoop& l) override { host->resume(l); }
  void user_event(wsys::EventLoop& l, HostEvent e) override {
    const HostEventKind kind = e.kind;
    host->user_event(l, std::move(e));
    if (on_user_event) on_user_event(kind);
  }
  bool owns_window(wsys::WindowId id) const override { return host->owns_window(id); }
  void window_event(wsys::EventLoop& l, wsys::WindowId id, wsys::WindowEvent e) override {
    host->window_event(l, id, std::move(e));
  }
  bool about_to_wait(wsys::EventLoop& l) override {
    const bool poll = host->about_to_wait(l);
    if (after_turn) after_turn(l);
    return poll;
  }
  void frame_tick(wsys::EventLoop& l, wsys::Instant now) override { host->frame_tick(l, now); }
  bool is_closed() const override { return host->is_closed(); }
  void on_exit(wsys::EventLoop& l) override { host->on_exit(l); }
  void run_quit_hook(wsys::EventLoop& l) override { host->run_quit_hook(l); }
  void hide(wsys::EventLoop& l) override { host->hide(l); }
  void mark_close_requested() override { host->mark_close_requested(); }
  void dismiss_popups() override { host->dismiss_popups(); }
  bool keep_alive_when_closed() const override { return host->keep_alive_when_closed(); }
  const std::string& label() const override { return host->label(); }
  HostStatus status(wsys::EventLoop& l) override { return host->status(l); }
  bool activate(wsys::EventLoop& l, bool showing) override { return host->activate(l, showing); }
  void sync_if_dirty(wsys::EventLoop& l) override { host->sync_if_dirty(l); }
  void reopen_window(wsys::EventLoop& l) override { host->reopen_window(l); }

  std::unique_ptr<AppHost> host;
  std::function<void(HostEventKind)> on_user_event;
  // Runs at the start of every turn, before the host's own work.
  std::function<void(wsys::EventLoop&)> before_turn;
  // Runs at the end of every turn, after the host's own work.
  std::function<void(wsys::EventLoop&)> after_turn;
};

}  // namespace tarn::testing
