#include "platform/textlayout/text_edit.h"

#include <algorithm>
#include <cstring>

namespace textlayout {

namespace {

bool continues_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The bytes two texts share at their starts, or at their ends, among the
// first (last) `limit`; compared eight at a time, since an edit leaves
// nearly all of a text as it was.
size_t shared_prefix(std::string_view a, std::string_view b, size_t limit) {
  size_t n = 0;
  while (n + 8 <= limit && std::memcmp(a.data() + n, b.data() + n, 8) == 0)
    n += 8;
  while (n < limit && a[n] == b[n])
    ++n;
  return n;
}

size_t shared_suffix(std::string_view a, std::string_view b, size_t limit) {
  size_t n = 0;
  while (n + 8 <= limit &&
         std::memcmp(a.data() + a.size() - n - 8, b.data() + b.size() - n - 8, 8) == 0)
    n += 8;
  while (n < limit && a[a.size() - 1 - n] == b[b.size() - 1 - n])
    ++n;
  return n;
}

}  // namespace

TextEdit find_text_edit(std::string_view before, std::string_view after) {
  const size_t shorter = std::min(before.size(), after.size());
  size_t prefix = shared_prefix(before, after, shorter);
  // A character both texts begin but end differently is part of the change.
  while (prefix > 0 && prefix < shorter && continues_character(after[prefix]))
    --prefix;
  size_t suffix = shared_suffix(before, after, shorter - prefix);
  while (suffix > 0 && continues_character(after[after.size() - suffix]))
    --suffix;
  return {static_cast<uint32_t>(prefix), static_cast<uint32_t>(before.size() - suffix),
          static_cast<uint32_t>(after.size() - suffix)};
}

}  // namespace textlayout
