#include "platform/os/environment.h"

#include <cstdlib>

namespace os {

std::mutex& environment_lock() {
  static std::mutex lock;
  return lock;
}

void set_environment(const std::string& name, const std::optional<std::string>& value) {
  std::lock_guard hold(environment_lock());
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace os
