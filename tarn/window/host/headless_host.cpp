#include "tarn/window/host/headless_host.h"

#include "tarn/runtime/input/arrival.h"

namespace tarn {

HeadlessHost::HeadlessHost(Runtime& runtime)
    : runtime_(runtime), wake_count_(std::make_shared<std::atomic<std::uint64_t>>(0)) {
  runtime_.wake.slot.target = std::make_shared<WakeTarget>([count = wake_count_] { ++*count; });
  runtime_.window.url_window_ready = 1;
}

void HeadlessHost::set_metrics(float width, float height, float scale) {
  runtime_.set_window_metrics(width, height, scale);
}

bool HeadlessHost::deliver(InputEvent event) {
  if (!visible && !runs_without_window(event.index())) return false;
  const ArrivalScope arrival(std::chrono::steady_clock::now());
  runtime_.queue_input_event(std::move(event));
  return true;
}

void HeadlessHost::sync_window_state() {
  const WindowState& w = runtime_.window;
  syncs.push_back(WindowSync{w.title, w.physical_width, w.physical_height, w.host_scale});
  runtime_.window.title_changed = false;
}

Instant HeadlessHost::instant() const {
  return created_ +
         std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(now_));
}

void HeadlessHost::present() {
  presents.push_back(PresentReport{now_, presents.size() + 1});
  present_source->push(tarn::PresentReport{presents.back().frame, instant()});
}

void HeadlessHost::run_turn(std::uint8_t turn, std::uint16_t flags) {
  for (const HostStep& step : host_step_plan(turn, flags)) {
    steps_run.push_back(step.code);
    switch (step.code) {
      case 3:
        window_created = true;
        // The system's double-click time, in seconds.
        runtime_.paint.tooltip_help.default_delay = tooltip_delay;
        break;
      case 4:
        uncloaked = true;
        break;
      case 7:
        ++app_notifications;
        break;
      case 8:
        runtime_.hold_or_schedule_timers(false);
        break;
      default:
        break;
    }
  }
}

}  // namespace tarn
