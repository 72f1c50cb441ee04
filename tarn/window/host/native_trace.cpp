#include <chrono>

#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {
namespace {

double ms_between(Instant from, Instant to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

void AppHost::install_native_trace(wsys::EventLoop& loop, Instant first_present) {
  if (!spec_.native_trace || trace_ || !window_) return;
  // X11 tells the rate of the monitor the window is on; 60 Hz when it
  // tells none.
  const std::optional<wsys::Monitor> monitor = loop.window_monitor(window_->id);
  const double hz = (monitor ? wsys::refresh_hz(*monitor) : std::nullopt).value_or(60.0);
  run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks&) {
    trace_ = create_trace_recorder(spec_.native_trace->path, rt.metrics.logical_width,
                                   rt.metrics.logical_height, hz, rt.metrics.scale_factor, "wall");
    rt.motion.scene.store().retarget_stats() = RetargetStats{};
  });
  trace_->trace_all = spec_.native_trace->trace_all;
  trace_->surface_stats = stats_.published;
  trace_start_ = first_present;
}

void AppHost::record_trace_frame(GateContext& cx, Instant submitted) {
  if (!spec_.native_trace || !window_ || state_ == host::WindowState::Closed) return;
  install_native_trace(cx.loop, submitted);
  if (!trace_) return;
  const Instant start = cx.step_start.value_or(submitted);
  run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks&) {
    write_trace_frame(*trace_, rt, ms_between(trace_start_, submitted),
                      ms_between(start, std::chrono::steady_clock::now()), FrameTiming{});
  });
  ++traced_frames_;
  const std::optional<std::uint64_t> frames = spec_.native_trace->frames;
  if (!frames) return;
  // A run that counts its frames draws them one after another: a window
  // at rest would otherwise draw none after its first, and never end.
  if (traced_frames_ < std::max<std::uint64_t>(*frames, 1)) {
    request_window_redraw(cx.loop);
    return;
  }
  pace_frame(*trace_, std::chrono::milliseconds(150));
  close_requested_ = true;
  close_window(cx.loop);
}

}  // namespace tarn
