#pragma once

#include <string_view>

namespace base {

// White space as the C locale's isspace has it: space, tab, line feed,
// vertical tab, form feed and carriage return.
[[nodiscard]] constexpr bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether every byte of `text` is below 0x80: each byte is then a
// character of its own.
[[nodiscard]] bool is_ascii(std::string_view text);

// Equal once A to Z read as a to z, every other byte exact; an empty text
// equals nothing, not even another empty one (an adapter without a bus id
// never matches one).
[[nodiscard]] bool eq_ignore_ascii_case(std::string_view a, std::string_view b);

}  // namespace base
