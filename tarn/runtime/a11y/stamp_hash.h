/*
 * Feeds every input through one running hash, so a stamp depends on the values and on the order of
 * the add calls.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/fx_hash.h"

namespace tarn {

// Folds the inputs of a node, a subtree or the window into one 64-bit
// stamp; only equality matters.
class StampHash {
 public:
  StampHash& add(std::uint64_t word) {
    h_ = base::fx_add(h_, word);
    return *this;
  }
  StampHash& add(std::uint32_t word) { return add(std::uint64_t{word}); }
  // Neither flag state folds as a zero word.
  StampHash& add(bool flag) { return add(std::uint64_t{flag ? 1u : 2u}); }
  // Floats fold by bit pattern, so +0 and -0 count as different inputs.
  StampHash& add(float v) { return add(std::uint64_t{std::bit_cast<std::uint32_t>(v)}); }
  StampHash& add(double v) { return add(std::bit_cast<std::uint64_t>(v)); }
  StampHash& add(std::string_view text) {
    // The length goes first, so "ab" then "c" does not fold the same words as "a" then "bc".
    add(std::uint64_t{text.size()});
    for (std::size_t i = 0; i < text.size(); i += 8) {
      std::uint64_t word = 0;
      // An 11-byte text folds 11, one full word, then three bytes padded with zeros.
      std::memcpy(&word, text.data() + i, std::min<std::size_t>(8, text.size() - i));
      add(word);
    }
    return *this;
  }
  template <typename T>
  StampHash& add(const std::optional<T>& v) {
    if (!v) return add(std::uint64_t{0xA5});
    add(std::uint64_t{0x5A});
    return add(*v);
  }
  [[nodiscard]] std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0x9E3779B97F4A7C15;
};

[[nodiscard]] inline std::uint64_t stamp_mix(std::uint64_t a, std::uint64_t b) {
  return StampHash().add(a).add(b).value();
}

}  // namespace tarn
