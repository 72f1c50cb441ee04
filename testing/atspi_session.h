#pragma once

// The accessibility bus of a test: at-spi-bus-launcher on the test's
// private bus, with a runtime folder and settings of its own, stopped by
// its process id.

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/result.h"
#include "testing/temp_folder.h"

namespace testing {

class PrivateBus;

class AtspiSession {
 public:
  // Starts the launcher for the X display `display` on `bus` and waits at
  // most 5 s for it to own org.a11y.Bus; `enabled` is IsEnabled's start.
  AtspiSession(const PrivateBus& bus, std::string display, bool enabled = true);
  AtspiSession(const AtspiSession&) = delete;
  AtspiSession& operator=(const AtspiSession&) = delete;
  ~AtspiSession();

  [[nodiscard]] bool up() const { return pid_ > 0 && up_; }
  base::Result<void> set_enabled(bool enabled);

  // Runs one of the pyatspi scripts of src/tests/a11y under the system's
  // Python, in this session, at most 20 s; its JSON lines, one a string.
  [[nodiscard]] std::vector<std::string> run_script(const std::string& script,
                                                    const std::vector<std::string>& args) const;

 private:
  std::string address_;
  std::string display_;
  TempFolder runtime_;
  pid_t pid_ = -1;
  bool up_ = false;
};

}  // namespace testing
