#pragma once

#include <cstdint>
#include <string>

namespace wsys {

// What a GPU library needs to present into a window: the display's name,
// so it can open a connection of its own, and the window's XID.
struct NativeWindow {
  std::string display;
  std::uint64_t window = 0;
  bool operator==(const NativeWindow&) const = default;
};

}  // namespace wsys
