#include "platform/os/spawn_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>

#include "platform/os/environment.h"

extern char** environ;

namespace os {

SpawnSetup::SpawnSetup() {
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
}

SpawnSetup::~SpawnSetup() {
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

int SpawnSetup::null_stdio(int stderr_source) {
  int result = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (result == 0) {
    result = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (result == 0)
    result = posix_spawn_file_actions_adddup2(&actions, stderr_source, STDERR_FILENO);
  return result;
}

int SpawnSetup::default_signals(bool new_session) {
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (new_session) flags |= POSIX_SPAWN_SETSID;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  int result = posix_spawnattr_setflags(&attributes, flags);
  if (result == 0) result = posix_spawnattr_setsigmask(&attributes, &none);
  if (result == 0) result = posix_spawnattr_setsigdefault(&attributes, &all);
  return result;
}

int SpawnSetup::own_process_group() {
  short flags = 0;
  int result = posix_spawnattr_getflags(&attributes, &flags);
  if (result == 0) result = posix_spawnattr_setflags(&attributes, flags | POSIX_SPAWN_SETPGROUP);
  if (result == 0) result = posix_spawnattr_setpgroup(&attributes, 0);
  return result;
}

int SpawnSetup::spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                      pid_t& pid) {
  std::string name = program.native();
  std::vector<std::string> owned = args;
  std::vector<char*> argv;
  argv.push_back(name.data());
  for (std::string& arg : owned)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The child gets a copy made under the lock, and the search path is read
  // under it too, so a variable set meanwhile never moves the table away.
  std::lock_guard hold(environment_lock());
  std::vector<std::string> copied;
  for (char** entry = environ; *entry != nullptr; ++entry)
    copied.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : copied)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  return posix_spawnp(&pid, name.c_str(), &actions, &attributes, argv.data(), envp.data());
}

}  // namespace os
