#include "tarn/app/relaunch.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/os/process_list.h"
#include "tarn/app/app_spec.h"

extern char** environ;

namespace tarn {
namespace {

// The environment of a started process: this one's without either
// variable, then the named one.
std::vector<std::string> child_environment(std::string_view variable) {
  std::vector<std::string> out;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    if (name == kRelaunchAfterVariable || name == kInstanceHandedVariable) continue;
    out.emplace_back(text);
  }
  out.push_back(std::string(variable) + "=" + std::to_string(getpid()));
  return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& text : texts)
    out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Standard input, output and error on /dev/null, in a session of its own.
int spawn_detached(const std::string& program, std::vector<std::string>& argv,
                   std::vector<std::string>& env) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (int failed = posix_spawn_file_actions_init(&actions)) return failed;
  if (int failed = posix_spawnattr_init(&attributes)) {
    posix_spawn_file_actions_destroy(&actions);
    return failed;
  }
  int failed = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  for (int fd = 0; fd < 3 && failed == 0; ++fd) {
    failed = posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                              fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  if (failed == 0) {
    std::vector<char*> arg_pointers = pointers(argv);
    std::vector<char*> env_pointers = pointers(env);
    pid_t child = 0;
    failed = posix_spawn(&child, program.c_str(), &actions, &attributes, arg_pointers.data(),
                         env_pointers.data());
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return failed;
}

}  // namespace

base::Result<void> spawn_app_process(const std::vector<std::string>& args,
                                     std::string_view variable) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return base::err(error.message());
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = child_environment(variable);
  // Never waited for: it starts while this process quits, and is an
  // orphan of init once this one ends.
  if (int failed = spawn_detached(program.string(), argv, env)) {
    return base::err(std::strerror(failed));
  }
  return {};
}

void relaunch_after_quit() {
  std::vector<std::string> args = os::process_arguments();
  if (!args.empty()) args.erase(args.begin());
  auto started = spawn_app_process(args, kRelaunchAfterVariable);
  if (!started) {
    std::fprintf(stderr, "tarn: couldn't start the app again: %s\n", started.error().c_str());
  }
}

void relaunch_for_handed_launch(std::vector<std::string> args) {
  auto started = spawn_app_process(args, kInstanceHandedVariable);
  if (!started) {
    std::fprintf(stderr, "tarn: couldn't start the app for a launch that came while it quit: %s\n",
                 started.error().c_str());
  }
}

}  // namespace tarn
