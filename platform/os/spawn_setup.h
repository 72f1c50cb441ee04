#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace os {

// The attribute objects of one posix_spawn call, shared by the detached and
// the waited-for starts. Each step returns 0 or the errno value.
class SpawnSetup {
 public:
  SpawnSetup();
  ~SpawnSetup();
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Standard input and output on /dev/null; standard error a copy of
  // `stderr_source` in the child (STDOUT_FILENO puts it on /dev/null too).
  int null_stdio(int stderr_source);

  // Signals the caller ignores or blocks would stay so in the child unless
  // reset: the child starts with the default dispositions and no mask.
  int default_signals(bool new_session);

  // The child leads a process group of its own, so that it can be ended
  // together with whatever it starts. After default_signals.
  int own_process_group();

  // Starts `program` (a path, or a name looked up on PATH) with `args` after
  // the program name and a copy of the caller's environment.
  int spawn(const std::filesystem::path& program, const std::vector<std::string>& args, pid_t& pid);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

}  // namespace os
