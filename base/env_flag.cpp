/*
 * Reads an environment variable as a switch; unset, empty or otherwise spelled values, even
 * "True", count as off.
 */
#include "base/env_flag.h"

#include <cstdlib>
#include <string_view>

namespace base {

bool env_flag_on(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return false;
  const std::string_view v(value);
  return v == "1" || v == "yes" || v == "true" || v == "TRUE";
}

}  // namespace base
