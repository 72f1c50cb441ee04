#pragma once

// The init callback: the application state of a normal run or of the demo
// mode (a tooling run without "--live").

#include "src/app/app_state.h"

namespace morvex {

// Reads the process arguments, the autostart entry and whether FFmpeg is
// present; starts the recorder worker outside the demo mode and the FFmpeg
// fetcher when FFmpeg is missing in a normal, shown run.
AppState app_init();

}  // namespace morvex
