#pragma once

// Rows of a table that are handed out by index and given back to a free
// list, so that indices stay put while others come and go.

#include <cstdint>
#include <vector>

namespace tarn {

// The index of a row given back earlier, which keeps what it last held, or
// else of a new default row appended.
template <class Row>
std::uint32_t take_free_row(std::vector<Row>& rows, std::vector<std::uint32_t>& free) {
  if (free.empty()) {
    rows.emplace_back();
    return static_cast<std::uint32_t>(rows.size() - 1);
  }
  const std::uint32_t index = free.back();
  free.pop_back();
  return index;
}

}  // namespace tarn
