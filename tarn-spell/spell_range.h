#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn {

// A misspelled part of a token, line or batched word: byte offsets from its
// first byte, end exclusive.
struct SpellRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  friend bool operator==(const SpellRange&, const SpellRange&) = default;
};

// A misspelled part of a whole text: byte offsets from its first byte, end
// exclusive.
struct SpellingRange {
  std::size_t start = 0;
  std::size_t end = 0;

  friend bool operator==(const SpellingRange&, const SpellingRange&) = default;
};

}  // namespace tarn
