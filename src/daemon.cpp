#include "src/daemon.h"

#include <array>
#include <system_error>
#include <thread>

#include "platform/os/local_socket.h"
#include "platform/os/spawn.h"
#include "src/daemon_dirs.h"

namespace morvex {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kProgram = "record-daemon";

bool path_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Beside Morvex, in the resources folder of a packaged layout, then a
// development build above Morvex's folder. The current working folder is
// never searched: whoever controls it would choose the program we run.
std::optional<std::filesystem::path> find_program(const DaemonLaunch& launch) {
  if (!launch.exe_dir) return std::nullopt;
  const std::filesystem::path& dir = *launch.exe_dir;
  for (const auto& candidate : {dir / kProgram, dir.parent_path() / "resources" / kProgram}) {
    if (path_exists(candidate)) return candidate;
  }
  return find_daemon_exe(dir);
}

// Why a recorder's socket that is there did not answer the ping, or nothing
// when no socket is there at all (no recorder runs, which is no fault).
std::optional<std::string> cause_of_silence(const IpcConfig& config, std::string ping_error) {
  auto probe = os::connect_local(config.pipe);
  if (!probe && probe.error().absent) return std::nullopt;
  return ping_error;
}

}  // namespace

DaemonLaunch DaemonLaunch::from_process() {
  DaemonLaunch launch;
  if (auto exe = os::current_exe()) launch.exe_dir = exe->parent_path();
  return launch;
}

bool ping_daemon(const IpcConfig& config) {
  return ipc_request(config, CommandName::getStatus, std::nullopt).has_value();
}

base::Result<void> ensure_daemon_running() {
  return ensure_daemon_running(IpcConfig::from_env(), DaemonLaunch::from_process());
}

base::Result<void> ensure_daemon_running(const IpcConfig& config, const DaemonLaunch& launch) {
  auto first = ipc_request(config, CommandName::getStatus, std::nullopt);
  if (first) return {};
  // A socket that is there but silent, foreign or in a folder that is not
  // ours is the real trouble; the user sees it after the step's own text.
  std::optional<std::string> cause = cause_of_silence(config, std::move(first.error()));
  if (auto started = start_daemon_process(launch); !started) {
    return base::err(cause ? started.error() + ": " + *cause : started.error());
  }
  Clock::time_point deadline = Clock::now() + launch.answer_deadline;
  while (true) {
    auto reply = ipc_request(config, CommandName::getStatus, std::nullopt);
    if (reply) return {};
    if (Clock::now() >= deadline) {
      std::string text = "record-daemon did not answer within 30 s";
      if (auto last = cause_of_silence(config, std::move(reply.error()))) text += ": " + *last;
      return base::err(std::move(text));
    }
    std::this_thread::sleep_for(launch.ping_pause);
  }
}

base::Result<std::filesystem::path> start_daemon_process(const DaemonLaunch& launch) {
  auto program = find_program(launch);
  if (!program) {
    return base::err("record-daemon was not found next to the app or in record-daemon/target");
  }
  auto data = daemon_data_dir();
  if (!data) return base::err("no data directory for the daemon log");
  std::error_code error;
  std::filesystem::create_directories(*data / "logs", error);
  if (error) return base::err("no data directory for the daemon log");
  os::SpawnOptions options;
  options.program = *program;
  options.args = {"--foreground", "--log-file", (*data / "logs" / "daemon.log").native()};
  options.working_dir = program->parent_path();
  options.stdio = os::ChildStdio::Null;
  // The recorder outlives Morvex and gets none of its terminal's signals.
  options.new_session = true;
  if (auto started = os::spawn_detached(options); !started) {
    return base::err("cannot start record-daemon: " + started.error());
  }
  return *program;
}

std::optional<std::filesystem::path> find_daemon_exe(const std::filesystem::path& start) {
  std::filesystem::path folder = start;
  for (int tried = 0; tried < 6; ++tried) {
    for (const char* build : {"release", "debug"}) {
      std::filesystem::path candidate = folder / "record-daemon" / "target" / build / kProgram;
      if (path_exists(candidate)) return candidate;
    }
    std::filesystem::path parent = folder.parent_path();
    if (parent.empty() || parent == folder) break;
    folder = std::move(parent);
  }
  return std::nullopt;
}

}  // namespace morvex
