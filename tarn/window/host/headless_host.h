#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wsys/headless.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/queued_present_source.h"

namespace tarn {

// The window host over the headless back end, for tests: the runtime and
// the application are the test's, the clock, the metrics and the window
// system are scripted, and what the window got is read back from the
// headless loop. The host opens its window when it is made, so the
// window shows unless a test hides it.
class HeadlessHost {
 public:
  HeadlessHost(Runtime& runtime, AppHooks& app);
  // A window declared by the test; the default is titled "headless" and as
  // large as the runtime's window.
  HeadlessHost(Runtime& runtime, AppHooks& app, WindowSpec spec);
  [[nodiscard]] static WindowSpec default_spec(const Runtime& runtime);
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // What the window holds of the runtime's window record.
  struct WindowSync {
    std::optional<std::string> title;
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
  };
  struct PresentReport {
    double at = 0.0;
    std::uint64_t frame = 0;
  };

  void advance(double seconds);
  // Seconds since the host was made.
  [[nodiscard]] double now() const;
  [[nodiscard]] Instant instant() const { return loop_.now(); }
  // The window system resizes the window to these logical sizes at this
  // scale.
  void set_metrics(float width, float height, float scale);

  // Queues an event as the window system would deliver it, stamped with the
  // current instant; a window that does not show passes only the kinds
  // that run without one. Answers whether it was queued.
  bool deliver(InputEvent event);
  void hide();
  void show();

  // The pointer as the window system reports it, in logical window units
  // at the current instant: a move, and the primary button going down and
  // up at a point (the pointer moves there first).
  void pointer_move(float x, float y);
  void pointer_press(float x, float y);
  void pointer_release(float x, float y);

  void request_redraw() { host_->request_window_redraw(loop_); }
  // Redraw requests the window system got.
  [[nodiscard]] std::uint32_t redraws() const;
  // A frame of the window, then what the window holds.
  void sync_window_state();
  // The window system asks for the whole window again: the host presents
  // the frame, and its instant goes to the present source.
  void present();
  // Runs the turn's steps in plan order, recording each code.
  void run_turn(std::uint8_t turn, std::uint16_t flags);

  // Delivers the events other threads posted to the host; answers how
  // many runtime wakes it got so far.
  std::uint64_t wakes();
  [[nodiscard]] bool window_created() const { return host_->window_id().has_value(); }
  [[nodiscard]] bool uncloaked() const { return host_->window_mapped(); }
  [[nodiscard]] std::uint64_t app_notifications() const { return app_notifications_; }

  [[nodiscard]] wsys::HeadlessLoop& loop() { return loop_; }
  [[nodiscard]] AppHost& host() { return *host_; }

  std::vector<WindowSync> syncs;
  std::vector<PresentReport> presents;
  std::shared_ptr<QueuedPresentSource> present_source = std::make_shared<QueuedPresentSource>();
  std::vector<std::uint8_t> steps_run;

 private:
  [[nodiscard]] wsys::WindowId window() const;

  Runtime& runtime_;
  wsys::HeadlessLoop loop_;
  // The host's posts come here, so that the test decides when they arrive.
  std::shared_ptr<wsys::UserQueue> posted_;
  std::unique_ptr<AppHost> host_;
  Instant created_;
  std::uint64_t wakes_ = 0;
  std::uint64_t app_notifications_ = 0;
};

}  // namespace tarn
