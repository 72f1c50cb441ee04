#pragma once

// Finding, starting and waiting for the recorder program.

#include <chrono>
#include <filesystem>
#include <optional>

#include "base/result.h"
#include "src/ipc.h"

namespace morvex {

// Where the recorder is looked for and how long a started one is waited
// for.
struct DaemonLaunch {
  // The folder of Morvex's own executable; the search starts there. None
  // when the system cannot name it.
  std::optional<std::filesystem::path> exe_dir;
  // How long a started recorder has to answer.
  std::chrono::milliseconds answer_deadline{30000};
  // The wait after each ping it did not answer.
  std::chrono::milliseconds ping_pause{500};

  static DaemonLaunch from_process();
};

// True when a getStatus request succeeds, whatever its data.
bool ping_daemon(const IpcConfig& config);

// Makes sure a recorder answers on the pipe, starting one when none does.
base::Result<void> ensure_daemon_running();
base::Result<void> ensure_daemon_running(const IpcConfig& config, const DaemonLaunch& launch);

// Starts the first recorder program found, detached, with its log in the
// data folder; returns the program's path.
base::Result<std::filesystem::path> start_daemon_process(const DaemonLaunch& launch);

// The first development build of the recorder in `start` or one of its
// five nearest parents: <folder>/record-daemon/target/{release,debug}/record-daemon.
std::optional<std::filesystem::path> find_daemon_exe(const std::filesystem::path& start);

}  // namespace morvex
