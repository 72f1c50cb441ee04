#pragma once

// A program a test starts beside itself: spawned with the test's
// environment and a few variables more, its standard streams into a log
// file, and stopped by its process id (SIGTERM, then SIGKILL after a
// bound) when dropped.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace testing {

// Variables set for the child on top of the test's own environment; a
// value of none removes the variable.
using ChildEnvironment = std::vector<std::pair<std::string, std::optional<std::string>>>;

class ChildProcess {
 public:
  // `argv[0]` is looked up on PATH unless it holds a slash. Standard
  // output and error go to `log` (appended) when given, else nowhere.
  static base::Result<ChildProcess> start(const std::vector<std::string>& argv,
                                          const ChildEnvironment& environment = {},
                                          const std::filesystem::path& log = {});
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { stop(); }

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool running() const { return pid_ > 0; }
  // Whether the child has ended by itself (it is reaped then).
  [[nodiscard]] bool exited();

  // The exit status once the child ends within `limit`; -1 when it ended
  // by a signal, none when it still runs (it is left running).
  [[nodiscard]] std::optional<int> wait_exit(std::chrono::milliseconds limit);
  // SIGTERM, and SIGKILL when it has not ended within `limit`; the exit
  // status as `wait_exit` gives it, -1 when it had to be killed.
  int stop(std::chrono::milliseconds limit = std::chrono::seconds(5));

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace testing
