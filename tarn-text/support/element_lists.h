#pragma once

// Step functions of the small iterators the element builder and the launch
// hand-over collect into lists.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarn {

// The character of `text` at byte `at` as a text of its own (1 to 4 bytes;
// a malformed byte stands alone), moving `at` past it; none at the end.
[[nodiscard]] std::optional<std::string> char_strings_next(std::string_view text, size_t& at);

// The arguments a launch forwards to the running instance: the leading
// text, then the process's arguments from `next` on (start it at the count
// to skip).
struct ForwardedArgs {
  std::optional<std::string_view> lead;
  std::span<const std::string> args;
  size_t next = 0;
};

// The argument that follows: the leading text unchanged, then each further
// argument except those beginning with "--tarn-launch-id=".
[[nodiscard]] std::optional<std::string_view> next_forwarded_arg(ForwardedArgs& args);

}  // namespace tarn
