#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarn-core/color.h"
#include "tarn/runtime/frame/host_step_plan.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/queued_present_source.h"

namespace tarn {

// A window host without a window system: its clock and metrics are
// scripted, and everything it would ask of the OS window is counted or
// recorded instead. Its window counts as shown unless a test hides it.
class HeadlessHost {
 public:
  explicit HeadlessHost(Runtime& runtime);

  // What the host synchronised to its window from the runtime's record.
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

  void advance(double seconds) { now_ += seconds; }
  [[nodiscard]] double now() const { return now_; }
  // The scripted clock as an instant: the host's creation plus now().
  [[nodiscard]] Instant instant() const;
  void set_metrics(float width, float height, float scale);

  // Queues an event as the window system would deliver it, stamped with the
  // current instant; a hidden window passes only the kinds that run
  // without one. Answers whether it was queued.
  bool deliver(InputEvent event);

  void request_redraw() { ++redraws; }
  void sync_window_state();
  // Records the present and reports its instant to the present source.
  void present();
  // Runs the turn's steps in plan order, recording each code.
  void run_turn(std::uint8_t turn, std::uint16_t flags);

  [[nodiscard]] std::uint64_t wakes() const { return wake_count_->load(); }
  [[nodiscard]] Runtime& runtime() { return runtime_; }

  bool visible = true;
  bool window_created = false;
  bool uncloaked = false;
  std::uint64_t redraws = 0;
  std::uint64_t app_notifications = 0;
  std::vector<WindowSync> syncs;
  std::vector<PresentReport> presents;
  std::shared_ptr<QueuedPresentSource> present_source = std::make_shared<QueuedPresentSource>();
  std::vector<std::uint8_t> steps_run;
  double tooltip_delay = 0.5;
  Color focus_ring_color{0.0f, 0.194618f, 1.0f, 1.0f};
  Color focus_fill_color{0.0f, 0.194618f, 1.0f, 0.5f};

 private:
  Runtime& runtime_;
  Instant created_ = std::chrono::steady_clock::now();
  double now_ = 0.0;
  std::shared_ptr<std::atomic<std::uint64_t>> wake_count_;
};

}  // namespace tarn
