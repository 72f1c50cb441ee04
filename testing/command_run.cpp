/*
 * Runs a shell command through popen, reading its output to the end before pclose waits for the
 * exit status.
 */
#include "testing/command_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace testing {

CommandRun run_command(const std::string& command) {
  CommandRun result;
  std::FILE* pipe = popen(command.c_str(), "r");
  // Without a pipe the output stays empty and the code -1.
  if (pipe == nullptr) return result;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace testing
