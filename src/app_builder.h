#pragma once

// Morvex as tarn's runner hosts it: the application's description with its
// argument list, its own window frame, its close handling and its close
// and quit hooks. The program entry runs it; the start benchmark runs the
// same application without the entry's other start steps.

#include "src/app/app_state.h"
#include "src/app/process_args.h"
#include "tarn/app/app_spec.h"

namespace morvex {

[[nodiscard]] tarn::AppBuilder<AppState> app_builder(ArgsWithoutHidden args);

}  // namespace morvex
