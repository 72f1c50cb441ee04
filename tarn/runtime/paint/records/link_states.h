#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarn {

// A text element's links under the pointer, pressed and focused, by link
// index.
struct HoveredLinks {
  std::optional<std::uint32_t> hovered;
  std::optional<std::uint32_t> pressed;  // only while it is the hovered one
  std::optional<std::uint32_t> focused;

  friend bool operator==(const HoveredLinks&, const HoveredLinks&) = default;
};

// The link states of one text element, by element path.
struct ShownLinks {
  std::string path;
  HoveredLinks links;
};

}  // namespace tarn
