#pragma once

#include <string_view>

namespace base {

// Whether every byte of `text` is below 0x80: each byte is then a
// character of its own.
[[nodiscard]] bool is_ascii(std::string_view text);

// Equal once A to Z read as a to z, every other byte exact; an empty text
// equals nothing, not even another empty one (an adapter without a bus id
// never matches one).
[[nodiscard]] bool eq_ignore_ascii_case(std::string_view a, std::string_view b);

}  // namespace base
