#pragma once

#include <string_view>

namespace base {

// Stops the program on a broken invariant. Never reached by outside input.
[[noreturn]] void fatal(std::string_view text);

}  // namespace base
