#pragma once

// What the program prints of its renderer, as a journey counts it.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace morvex::app_testing {

// The lines of `printed` that tell of the machine's missing GPU. A
// hand-over tried again because a loaded machine was slow prints a line
// of its own, which says nothing of the adapter and is not counted.
inline std::size_t missing_gpu_lines(std::string_view printed) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < printed.size();) {
    const std::size_t end = std::min(printed.find('\n', at), printed.size());
    const std::string_view line = printed.substr(at, end - at);
    if (line.find("no GPU adapter") != std::string_view::npos ||
        line.find("software device") != std::string_view::npos)
      ++count;
    at = end + 1;
  }
  return count;
}

}  // namespace morvex::app_testing
