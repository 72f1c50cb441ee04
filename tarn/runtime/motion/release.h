#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tarn/memo/reuse_record.h"

namespace tarn {

struct IndexRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

// The ranges of the previous list that reuse moved into the new tree, by
// start, cut at `length`.
[[nodiscard]] std::vector<IndexRange> moved_ranges(std::span<const ReuseRecord> records,
                                                   std::uint64_t length);

// Empties the previous frame's list, keeping its buffer. Reuse swapped
// what it moved into the new tree for placeholders, so clearing releases
// the placeholders and the elements reuse did not move alike, each once.
template <class T>
void release_unreused(std::vector<T>& list) {
  list.clear();
}

}  // namespace tarn
