#include "platform/os/spawn.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "base/thread_name.h"
#include "platform/os/error.h"
#include "platform/os/spawn_setup.h"

namespace os {
namespace {

void reap_in_background(pid_t pid) {
  try {
    std::thread([pid] {
      base::set_thread_name("child-reaper");
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child stays a zombie until we exit; that is no
    // reason to report a start that succeeded as failed.
  }
}

}  // namespace

base::Result<pid_t> spawn_detached(const SpawnOptions& options) {
  SpawnSetup setup;
  int result = options.stdio == ChildStdio::Null ? setup.null_stdio(STDOUT_FILENO) : 0;
  if (result == 0 && options.working_dir) {
    result = posix_spawn_file_actions_addchdir_np(&setup.actions, options.working_dir->c_str());
  }
  if (result == 0) result = setup.default_signals(options.new_session);
  pid_t pid = 0;
  if (result == 0) result = setup.spawn(options.program, options.args, pid);
  if (result != 0) return base::err(error_text(result));
  reap_in_background(pid);
  return pid;
}

std::optional<std::filesystem::path> current_exe() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

}  // namespace os
