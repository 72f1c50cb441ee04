#pragma once

// The old records of the runs a flatten left standing at their own indexes
// (`RunCarry::Stayed`). They bear no taken mark while the flatten runs:
// the settle makes them the new list's, and a mark set on each of them
// would cost a pass over all of them again to clear. The take-over tests
// ask these ranges instead.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/fatal.h"

namespace tarn::commit {

class StayedRuns {
 public:
  // No more runs can stay than the memo map holds entries.
  void reserve(std::size_t runs) { ranges_.reserve(runs); }
  // Runs stay in index order: each one starts where the new list ends,
  // which is past the run before it.
  void add(std::size_t start, std::size_t count) {
    if (!ranges_.empty() && start < ranges_.back().end) base::fatal("stayed runs out of order");
    ranges_.push_back({start, start + count});
  }
  [[nodiscard]] bool holds(std::size_t index) const { return overlaps(index, 1); }
  // Whether any record of [start, start + count) stayed. The flatten asks
  // mostly past the last run, which needs no search.
  [[nodiscard]] bool overlaps(std::size_t start, std::size_t count) const {
    if (ranges_.empty() || start >= ranges_.back().end) return false;
    const auto after = std::ranges::upper_bound(ranges_, start, {}, &Range::end);
    return after != ranges_.end() && after->start < start + count;
  }

 private:
  struct Range {
    std::size_t start = 0;
    std::size_t end = 0;
  };
  std::vector<Range> ranges_;
};

}  // namespace tarn::commit
