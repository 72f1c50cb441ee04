#include "platform/textlayout/text_edit.h"

#include <algorithm>

namespace textlayout {

namespace {

bool continues_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

TextEdit find_text_edit(std::string_view before, std::string_view after) {
  const size_t shorter = std::min(before.size(), after.size());
  size_t prefix = static_cast<size_t>(
      std::mismatch(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(shorter),
                    after.begin())
          .first -
      before.begin());
  // A character both texts begin but end differently is part of the change.
  while (prefix > 0 && prefix < shorter && continues_character(after[prefix]))
    --prefix;
  size_t suffix = static_cast<size_t>(
      std::mismatch(before.rbegin(),
                    before.rbegin() + static_cast<std::ptrdiff_t>(shorter - prefix), after.rbegin())
          .first -
      before.rbegin());
  while (suffix > 0 && continues_character(after[after.size() - suffix]))
    --suffix;
  return {static_cast<uint32_t>(prefix), static_cast<uint32_t>(before.size() - suffix),
          static_cast<uint32_t>(after.size() - suffix)};
}

}  // namespace textlayout
