#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tarn/states/key.h"

// Enter, Space or Escape held on one element must not auto-repeat into the
// element that receives focus because of that press: the last activation
// press is remembered with the focus it met, and its repeats are swallowed
// once focus has moved.
namespace tarn {

struct RememberedPress {
  std::optional<std::string> focused_path;
  std::optional<Key> key;
  std::uint8_t physical = 0;
};

// Called for every key press with the focused path of that moment; true
// when the press must be swallowed.
[[nodiscard]] bool repeat_guard_check(std::optional<RememberedPress>& guard,
                                      const std::optional<std::string>& focused,
                                      std::uint8_t physical, const std::optional<Key>& key,
                                      bool repeat);

}  // namespace tarn
