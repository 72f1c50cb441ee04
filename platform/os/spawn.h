#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace os {

enum class ChildStdio : std::uint8_t {
  // Standard input, output and error on /dev/null.
  Null,
  // The caller's own standard streams.
  Inherit,
};

struct SpawnOptions {
  // A path, or a bare name looked up on PATH.
  std::filesystem::path program;
  // The arguments after the program name.
  std::vector<std::string> args;
  // The child's working folder; the caller's when absent.
  std::optional<std::filesystem::path> working_dir;
  ChildStdio stdio = ChildStdio::Null;
  // Starts the child in a session of its own, so that it has no controlling
  // terminal and no terminal signal of ours reaches it.
  bool new_session = false;
};

// Starts a program that lives on its own: the caller never waits for it and
// it outlives the caller. A hidden thread reaps it when it ends, so it never
// stays a zombie. The environment is the caller's, unchanged. Fails with
// the system's description when the program cannot be started.
base::Result<pid_t> spawn_detached(const SpawnOptions& options);

// The path of the running executable, or nothing when the system cannot
// name it.
std::optional<std::filesystem::path> current_exe();

}  // namespace os
