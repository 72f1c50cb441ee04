#pragma once

// The --probe mode: checks the recorder link from a console.

#include <functional>
#include <string>

#include "src/daemon_client.h"

namespace morvex {

// Makes sure the recorder runs, prints its raw replies to getStatus,
// getSettings, getEncoders and getAudioDevices, then a summary of its
// settings as Morvex reads them. Each line goes to `print_line` without its
// line end, its control characters escaped (os::escape_json_controls).
void run_probe(const DaemonLink& link, const std::function<void(const std::string&)>& print_line);

// run_probe on the environment's link, printing to the standard output.
void run_probe();

}  // namespace morvex
