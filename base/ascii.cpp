#include "base/ascii.h"

#include <cstdint>
#include <cstring>

namespace base {

bool is_ascii(std::string_view text) {
  // Eight bytes at a time: most text is ASCII, and all of it is read.
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    if ((word & 0x8080808080808080u) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<std::uint8_t>(text[i]) >= 0x80) return false;
  }
  return true;
}

}  // namespace base
