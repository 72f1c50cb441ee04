#pragma once

// Running the application's queued requests on the main thread, each in
// a handler bracket of the window's runtime.

#include "tarn/runtime/window_link/app_requests.h"
#include "tarn/runtime/window_link/window_requests.h"
#include "tarn/states/states.h"

namespace tarn {

class Runtime;
class AppHooks;

// Runs every queued request in order, each in its own handler bracket. A
// request that stops with a fault unwinds: its context is dropped
// unapplied and the ones taken with it go unrun.
RequestsRun run_requests(AppRequests& requests, Runtime& runtime, AppHooks& hooks,
                         StatesView state);
// The window's sync step: the queued requests, then the link record's
// block.
[[nodiscard]] AppSync sync_requests(AppRequests& requests, Runtime& runtime, AppHooks& hooks,
                                    StatesView state);

}  // namespace tarn
