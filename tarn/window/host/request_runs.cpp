#include "tarn/window/host/request_runs.h"

#include <utility>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

RequestsRun run_requests(AppRequests& requests, Runtime& runtime, AppHooks& hooks,
                         StatesView state) {
  RequestsRun run;
  for (AppRequest& request : requests.take_all()) {
    HandlerCx cx = runtime.begin_handler();
    const bool redraw = request(state, cx);
    const Runtime::HandlerEnd end = runtime.end_handler(hooks, std::move(cx), redraw, false);
    run.ran = true;
    run.needs_frame = run.needs_frame || end.needs_frame;
  }
  return run;
}

AppSync sync_requests(AppRequests& requests, Runtime& runtime, AppHooks& hooks, StatesView state) {
  const RequestsRun run = run_requests(requests, runtime, hooks, state);
  return AppSync{requests.link()->take_window_requests(), run.ran, run.needs_frame};
}

}  // namespace tarn
