/*
 * Passes files dragged over the window from the window system to the runtime and requests a redraw
 * when that queued something.
 */
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

void AppHost::file_drag(wsys::EventLoop& loop, const wsys::window_event::FileDrag& drag) {
  using Kind = wsys::window_event::FileDragKind;
  bool queued = false;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    const float s = runtime.metrics.scale_factor;
    // The position arrives in physical pixels: 300 at scale 1.5 becomes 200 points. An event
    // without a position passes none on.
    const std::optional<Point> point =
        drag.position ? std::optional(Point{static_cast<float>(drag.position->x) / s,
                                            static_cast<float>(drag.position->y) / s})
                      : std::nullopt;
    switch (drag.kind) {
      case Kind::Entered:
        runtime.start_external_drag(drag.paths, point);
        queued = true;
        break;
      case Kind::Moved:
        // Moves can be frequent, so only here does the runtime's answer decide whether a redraw
        // follows.
        queued = runtime.drag_over(point);
        break;
      case Kind::Dropped:
        runtime.end_external_drag(drag.paths, point);
        queued = true;
        break;
      case Kind::Left:
        runtime.leave_external_drag();
        queued = true;
        break;
    }
  });
  if (queued) request_window_redraw(loop);
}

}  // namespace tarn
