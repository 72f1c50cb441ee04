/*
 * Describes an errno value through strerrordesc_np, which is thread-safe and returns null for an
 * unknown number.
 */
#include "platform/os/error.h"

#include <string.h>

#include <fmt/format.h>

namespace os {

std::string error_text(int code) {
  const char* description = strerrordesc_np(code);
  if (description == nullptr) return fmt::format("Unknown error (os error {})", code);
  return fmt::format("{} (os error {})", description, code);
}

}  // namespace os
