/*
 * Prints a message, which needs no terminating null, to stderr and aborts.
 */
#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace base {

void fatal(std::string_view text) {
  std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace base
