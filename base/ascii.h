#pragma once

#include <string_view>

namespace base {

// Whether every byte of `text` is below 0x80: each byte is then a
// character of its own.
[[nodiscard]] bool is_ascii(std::string_view text);

}  // namespace base
