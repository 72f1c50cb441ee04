// The size, scale and look of a window as the runtime lays it out: a
// resize, a move onto a monitor of another scale, a new scale, the
// desktop's theme.
#include <cmath>
#include <limits>

#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/rescaled_size.h"
#include "tarn/window/host/resize_expectation.h"
#include "tarn/window/host/system_theme.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

void AppHost::resized(wsys::EventLoop& loop, wsys::PhysicalSize size) {
  // A minimised window keeps its metrics and gives its memory back.
  if (size.width == 0 || size.height == 0) {
    if (resize_expectation_.state < ResizeExpectation::State::Announced) {
      resize_expectation_.state = ResizeExpectation::State::Settled;
    }
    trim_gpu_memory(loop, TrimKind::Now);
    return;
  }
  const auto scale = static_cast<float>(loop.scale_factor(window_->id));
  const LogicalPair logical{static_cast<float>(size.width) / scale,
                            static_cast<float>(size.height) / scale};
  set_metrics(loop, size, settle_resize(resize_expectation_, logical));
}

// Onto a monitor of another scale: drawn at that scale.
void AppHost::moved(wsys::EventLoop& loop) {
  const auto scale = static_cast<float>(loop.scale_factor(window_->id));
  const wsys::PhysicalSize size = client_size(loop);
  if (std::abs(scale - runtime_view().metrics.scale_factor) >
          std::numeric_limits<float>::epsilon() &&
      size.width != 0 && size.height != 0) {
    set_metrics(loop, size, MetricsCall::Full);
  }
  refresh_origin(loop);
}

// The loop answers the new scale already; the window keeps its logical
// size.
void AppHost::scale_factor_changed(wsys::EventLoop& loop, double scale) {
  const wsys::PhysicalSize now = client_size(loop);
  const wsys::PhysicalSize size = rescaled_size(now, runtime_view().metrics.scale_factor, scale);
  if (size.width != 0 && size.height != 0) {
    if (size != now) loop.set_inner_size(window_->id, size);
    set_metrics(loop, size, MetricsCall::Full);
  }
  // A placement is in the new scale's pixels.
  apply_placement(loop);
}

void AppHost::set_metrics(wsys::EventLoop& loop, wsys::PhysicalSize size, MetricsCall call) {
  window_->size = size;
  const auto scale = static_cast<float>(loop.scale_factor(window_->id));
  const float width = static_cast<float>(size.width) / scale;
  const float height = static_cast<float>(size.height) / scale;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    const WindowMetrics before = runtime.metrics;
    switch (call) {
      case MetricsCall::Full:
        runtime.set_window_metrics(width, height, scale);
        break;
      case MetricsCall::Rescaled:
        runtime.set_window_metrics_rescaled(width, height, scale);
        break;
    }
    // The elements take their boxes at the window's new size at once: a
    // window that animated after its own frame would lag it.
    if (before.logical_width != runtime.metrics.logical_width ||
        before.logical_height != runtime.metrics.logical_height ||
        before.scale_factor != runtime.metrics.scale_factor) {
      runtime.pending.no_layout_motion = true;
      resize_frame_ = ResizeFrame::Due;
    }
  });
  request_window_redraw(loop);
}

void AppHost::follow_resize(wsys::EventLoop& loop) {
  const ResizeFrame frame = std::exchange(resize_frame_, ResizeFrame::None);
  if (frame == ResizeFrame::None || !window_ || !shown() || loop.is_minimized(window_->id)) return;
  // The turn's redraw drew the new size: a second frame only for what its
  // layout reported, so that the window is whole before the loop waits.
  if (frame == ResizeFrame::Drawn && !runtime_view().host_needs_frame()) return;
  // Forced past the pacing of the last frame: the new area shows nothing
  // of the window until this frame is copied.
  run_host_frame(loop, true);
}

// The desktop's theme, unless the developer chose one.
void AppHost::theme_changed(wsys::EventLoop& loop, bool dark) {
  if (spec_.appearance_override) return;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    (void)set_runtime_appearance(runtime, dark ? Appearance::Dark : Appearance::Light);
  });
  request_window_redraw(loop);
}

}  // namespace tarn
