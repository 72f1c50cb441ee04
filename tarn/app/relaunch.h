#pragma once

// Starting a fresh process of the running program: after a quit that asked
// for it, and for a launch that reached this process while it quit. The
// new process is detached in its own session with its standard streams on
// /dev/null, and learns who started it from one environment variable.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tarn {

// Set to the starter's process id in a process started after a quit.
inline constexpr std::string_view kRelaunchAfterVariable = "TARN_RELAUNCH_AFTER";
// Set to the starter's process id in a process started for a handed launch.
inline constexpr std::string_view kInstanceHandedVariable = "TARN_INSTANCE_HANDED";

// `args` follow the program path; neither variable is inherited, and the
// named one is set. The error is the system's description of the failure.
base::Result<void> spawn_app_process(const std::vector<std::string>& args,
                                     std::string_view variable);

// With this process's own arguments; a failure is one line on the standard
// error stream.
void relaunch_after_quit();
void relaunch_for_handed_launch(std::vector<std::string> args);

}  // namespace tarn
