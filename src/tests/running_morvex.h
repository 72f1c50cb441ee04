#pragma once

// The real program started by a test, on the test's own X server.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "morvex_programs.h"
#include "testing/child_process.h"
#include "testing/xvfb.h"

namespace morvex::app_testing {

// The real program on a private X server, with the world's folders, the
// test's fonts and a readiness folder of its own.
class RunningMorvex {
 public:
  // The standard streams go to `err` when one is given.
  RunningMorvex(const ::testing::Xvfb& server, const std::filesystem::path& ready,
                const std::vector<std::string>& args, const std::filesystem::path& err = {}) {
    std::vector<std::string> argv{MORVEX_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    auto started = ::testing::ChildProcess::start(
        argv, {{"DISPLAY", server.display()}, {"TARN_READY_DIR", ready.string()}}, err);
    if (started) child_ = std::move(*started);
  }
  ~RunningMorvex() {
    if (child_.running()) (void)wait_exit(std::chrono::seconds(1));
  }
  RunningMorvex(const RunningMorvex&) = delete;
  RunningMorvex& operator=(const RunningMorvex&) = delete;

  [[nodiscard]] pid_t pid() const { return child_.pid(); }
  [[nodiscard]] bool running() { return !child_.exited(); }

  // The exit status; -1 when the process had to be killed.
  int wait_exit(std::chrono::milliseconds limit) {
    if (const std::optional<int> code = child_.wait_exit(limit)) return *code;
    (void)child_.stop(std::chrono::milliseconds(0));
    return -1;
  }

 private:
  ::testing::ChildProcess child_;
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
