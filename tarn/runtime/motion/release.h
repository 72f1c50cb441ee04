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

// Empties the previous frame's list, keeping its buffer: the elements that
// reuse moved out are left alone, the others are released here.
template <class T>
void release_unreused(std::vector<T>& list, std::span<const ReuseRecord> records) {
  if (list.empty()) return;
  std::uint64_t next = 0;
  for (const IndexRange& r : moved_ranges(records, list.size())) {
    for (; next < r.start; ++next)
      list[next] = T{};
    next = std::max(next, r.end);
  }
  for (; next < list.size(); ++next)
    list[next] = T{};
  list.clear();
}

}  // namespace tarn
