#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace os {

struct ProcessInfo {
  int pid = 0;
  // The executable's file name, as the process list shows it.
  std::string name;
  // The executable's full path; absent for processes we may not inspect
  // (other users' processes, kernel threads).
  std::optional<std::string> path;
};

// A snapshot of the running processes from /proc.
base::Result<std::vector<ProcessInfo>> list_processes();

// This process's arguments as it was started, the program path first
// (/proc/self/cmdline).
std::vector<std::string> process_arguments();

}  // namespace os
