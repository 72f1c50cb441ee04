#include "base/ascii.h"

#include <algorithm>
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

namespace {

std::uint8_t fold(std::uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + 32) : c;
}

bool equal_folded(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (fold(static_cast<std::uint8_t>(a[i])) != fold(static_cast<std::uint8_t>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

bool eq_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.empty() || a.size() != b.size()) return false;
  if (a.size() < 16) return equal_folded(a.data(), b.data(), a.size());
  // Blocks of 16, the last one overlapping the one before.
  for (std::size_t at = 0;; at += 16) {
    std::size_t start = std::min(at, a.size() - 16);
    if (!equal_folded(a.data() + start, b.data() + start, 16)) return false;
    if (start + 16 >= a.size()) return true;
  }
}

}  // namespace base
