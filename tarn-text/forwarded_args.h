#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarn {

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
