#pragma once

#include <cstdint>

namespace tarn {

// One conversion clause of a composition, in byte offsets of its text.
struct CompositionClause {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint8_t selected = 0;  // 1: the clause the input method converts

  friend bool operator==(const CompositionClause&, const CompositionClause&) = default;
};

}  // namespace tarn
