#pragma once

// The update callback: the one place where the workers' results enter the
// application state, once per frame before the view.

#include "src/app/app_state.h"

namespace tarn {
struct HandlerCx;
}

namespace morvex {

// True when a reply, a loader result, a tray event or a screen step changed
// the state.
bool app_update(AppState& state, double clock, tarn::HandlerCx& cx);

// Applies one recorder reply (the recorder link's step of the update).
void apply_daemon_reply(AppState& state, DaemonReply reply, tarn::HandlerCx& cx);

}  // namespace morvex
