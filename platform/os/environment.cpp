/*
 * Serialises reads and changes of the process environment, copying values out because a later
 * setenv may invalidate what getenv returned.
 */
#include "platform/os/environment.h"

#include <cstdlib>

namespace os {

std::mutex& environment_lock() {
  static std::mutex lock;
  return lock;
}

void set_environment(const std::string& name, const std::optional<std::string>& value) {
  // The mutex is not recursive: a caller already holding environment_lock would deadlock here.
  std::lock_guard hold(environment_lock());
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

std::optional<std::string> environment_value(std::string_view name) {
  const std::string key(name);
  std::lock_guard hold(environment_lock());
  const char* value = ::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace os
