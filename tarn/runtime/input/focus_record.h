#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarn {

struct FocusRecord {
  std::optional<std::string> focused_key;
  std::uint8_t focus_visible = 0;
  std::uint8_t focus_visible_memory = 0;
  // Where focus goes back to when the element that took it leaves.
  std::optional<std::string> return_to;
};

}  // namespace tarn
