#pragma once

#include <cstdint>
#include <string_view>

namespace textlayout {

// How a text differs from the one a layout was shaped from: one changed
// stretch between a shared prefix and a shared suffix, in bytes, its ends
// on character boundaries of both texts.
struct TextEdit {
  uint32_t start = 0;    // the shared prefix ends here in both texts
  uint32_t old_end = 0;  // the shared suffix starts here in the old text
  uint32_t new_end = 0;  // and here in the new one
  [[nodiscard]] int64_t delta() const { return int64_t{new_end} - int64_t{old_end}; }
  // The bytes both texts keep.
  [[nodiscard]] uint64_t kept(uint64_t new_size) const { return new_size - (new_end - start); }
};

[[nodiscard]] TextEdit find_text_edit(std::string_view before, std::string_view after);

}  // namespace textlayout
