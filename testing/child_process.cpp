/*
 * Spawns a child with posix_spawnp and follows it by pid until it is reaped. pid_ is positive only
 * while the child is unreaped; exited(), which wait_exit polls, and stop() set it to -1 when they
 * reap and keep the result in status_. That way no signal goes to a pid the system may have given
 * to another process.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <thread>

extern char** environ;

namespace testing {
namespace {

// The test's environment with the child's own variables over it.
std::vector<std::string> merged_environment(const ChildEnvironment& extra) {
  // Extra entries are applied in order, so the last one for a name decides: HOME=/a followed by
  // HOME=/b gives /b, and a later none removes it. Callers that append overrides to a list rely on
  // this.
  std::map<std::string, std::string> all;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) all[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : extra) {
    if (value) {
      all[name] = *value;
    } else {
      all.erase(name);
    }
  }
  std::vector<std::string> out;
  out.reserve(all.size());
  for (const auto& [name, value] : all)
    out.push_back(name + "=" + value);
  return out;
}

std::optional<int> exit_code(int status) {
  // WEXITSTATUS has a meaning only after a normal exit; an end by a signal becomes -1.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

}  // namespace

// The child held so far is stopped first, or its pid would be lost and nothing here could reap it.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    stop();
    pid_ = std::exchange(other.pid_, -1);
    status_ = other.status_;
  }
  return *this;
}

base::Result<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv,
                                               const ChildEnvironment& environment,
                                               const std::filesystem::path& log) {
  if (argv.empty()) return base::err("no program to start");
  std::vector<std::string> args = argv;
  std::vector<char*> arg_pointers;
  for (std::string& arg : args)
    arg_pointers.push_back(arg.data());
  arg_pointers.push_back(nullptr);
  std::vector<std::string> env = merged_environment(environment);
  std::vector<char*> env_pointers;
  for (std::string& entry : env)
    env_pointers.push_back(entry.data());
  env_pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = log.empty() ? std::string("/dev/null") : log.string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Needs descriptor 1 opened just before; sharing it puts both streams into one log at one file
  // offset.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // Its own process group, so that a terminal's signal meant for the test
  // does not reach it first.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, &attributes,
                                   arg_pointers.data(), env_pointers.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (spawned != 0) return base::err("cannot start " + args[0] + ": " + std::strerror(spawned));
  return ChildProcess(pid);
}

bool ChildProcess::exited() {
  if (pid_ <= 0) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  status_ = exit_code(status);
  pid_ = -1;
  return true;
}

// The child is looked at before the clock, so a limit of 0 still notices one that has already
// ended.
std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!exited()) {
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

int ChildProcess::stop(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return status_.value_or(-1);
  kill(pid_, SIGTERM);
  if (const std::optional<int> code = wait_exit(limit)) return *code;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  status_ = -1;
  return -1;
}

}  // namespace testing
