#pragma once

// The real program started by a test, on the test's own X server.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "morvex_programs.h"
#include "testing/scoped_env.h"
#include "testing/xvfb.h"

extern char** environ;

namespace morvex::app_testing {

// The real program on a private X server, with the world's folders, the
// test's fonts and a readiness folder of its own.
class RunningMorvex {
 public:
  // The standard error stream goes to `err` when one is given.
  RunningMorvex(const ::testing::Xvfb& server, const std::filesystem::path& ready,
                const std::vector<std::string>& args, const std::filesystem::path& err = {}) {
    testing::ScopedEnv display{"DISPLAY", server.display()};
    testing::ScopedEnv ready_dir{"TARN_READY_DIR", ready.string()};
    std::vector<std::string> argv_text{MORVEX_EXE};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!err.empty()) {
      posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    }
    if (posix_spawn(&pid_, MORVEX_EXE, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~RunningMorvex() {
    if (pid_ > 0) (void)wait_exit(std::chrono::seconds(1));
  }
  RunningMorvex(const RunningMorvex&) = delete;
  RunningMorvex& operator=(const RunningMorvex&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }

  // The exit status; -1 when the process had to be killed.
  int wait_exit(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

// The readiness file the program writes once its window shows its first
// frame; empty when none came in time.
inline std::filesystem::path wait_ready(const std::filesystem::path& folder,
                                        std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    // The file is written under a hidden temporary name and then renamed.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (!entry.path().filename().string().starts_with(".")) return entry.path();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

}  // namespace morvex::app_testing
