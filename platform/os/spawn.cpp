#include "platform/os/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "base/thread_name.h"
#include "platform/os/error.h"

extern char** environ;

namespace os {
namespace {

// Owns the posix_spawn attribute objects for the duration of one call.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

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
  int result = 0;
  if (options.stdio == ChildStdio::Null) {
    result =
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (result == 0) {
      result =
          posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (result == 0) {
      result = posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
    }
  }
  if (result == 0 && options.working_dir) {
    result = posix_spawn_file_actions_addchdir_np(&setup.actions, options.working_dir->c_str());
  }
  // Signals the caller ignores or blocks stay ignored or blocked in a child
  // unless reset; the child starts with the defaults.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.new_session) flags |= POSIX_SPAWN_SETSID;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (result == 0) result = posix_spawnattr_setflags(&setup.attributes, flags);
  if (result == 0) result = posix_spawnattr_setsigmask(&setup.attributes, &none);
  if (result == 0) result = posix_spawnattr_setsigdefault(&setup.attributes, &all);
  if (result != 0) return base::err(error_text(result));

  std::vector<char*> argv;
  std::string program = options.program.native();
  argv.push_back(program.data());
  std::vector<std::string> args = options.args;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  result =
      posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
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
