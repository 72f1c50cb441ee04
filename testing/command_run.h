#pragma once

#include <string>

namespace testing {

// What a shell command line printed on its standard output, and its exit
// status (-1 when it did not exit by itself).
struct CommandRun {
  std::string out;
  int code = -1;
};

// Runs `command` through the shell and waits for it.
CommandRun run_command(const std::string& command);

}  // namespace testing
