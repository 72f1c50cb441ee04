#pragma once

#include <optional>
#include <string>

namespace testing {

// Sets (or, with no value, removes) one environment variable and restores
// its earlier state when dropped.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace testing
