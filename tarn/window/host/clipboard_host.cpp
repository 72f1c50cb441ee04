// The clipboard's side of a window's turn.
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

void AppHost::service_clipboard() {
  run_on_runtime(
      *hooks_, [&](Runtime& runtime, AppHooks&) { service_window_requests(clipboard_, runtime); });
}

void AppHost::drain_clipboard(wsys::EventLoop& loop) {
  const bool arrived = run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    return drain_paste_replies(clipboard_, runtime);
  });
  // The redraw is asked for after run_on_runtime has returned. While shown() is false the events
  // are still queued, but no redraw follows.
  if (arrived && shown()) request_window_redraw(loop);
}

}  // namespace tarn
