#pragma once

// The old records of the runs a flatten left standing at their own indexes
// (`RunCarry::Stayed`). They bear no taken mark while the flatten runs:
// the settle makes them the new list's, and a mark set on each of them
// would cost a pass over all of them again to clear. The take-over tests
// ask these ranges instead.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/fatal.h"

namespace tarn::commit {

// The indexes [start, end) of a node list.
struct IndexRange {
  std::size_t start = 0;
  std::size_t end = 0;

  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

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
    const auto after = std::ranges::upper_bound(ranges_, start, {}, &IndexRange::end);
    return after != ranges_.end() && after->start < start + count;
  }
  // The nodes after each run's first whose placeholders hold what a stay
  // of their records, as they stand after the read-backs, would fill in:
  // those of the runs whose later nodes no read-back reached (`entered`
  // ascending, and every node from `rest_from` on). A run's first node
  // takes its parent link anew and is entered by any read-back that walks
  // past it.
  [[nodiscard]] std::vector<IndexRange> unreached(std::span<const std::uint32_t> entered,
                                                  std::size_t rest_from) const {
    std::vector<IndexRange> out;
    auto next = entered.begin();
    for (const IndexRange& r : ranges_) {
      const IndexRange later{r.start + 1, r.end};
      next = std::lower_bound(next, entered.end(), later.start);
      const bool reached = next != entered.end() && *next < later.end;
      if (later.start < later.end && !reached && later.end <= rest_from) out.push_back(later);
    }
    return out;
  }

 private:
  std::vector<IndexRange> ranges_;
};

// What the spare list's placeholders are known to hold between commits: a
// placeholder inside one of `held` holds what a stay of the tree's record
// at its index would fill in, so that a run staying over it again need not
// write it. The last flatten pass leaves its unreached runs `pending`; they
// become `held` when its commit makes the previous list the spare list, and
// the next flatten takes them. Whatever else moves or rewrites the tree's
// records, or lays them out again, drops both.
struct PlaceholderHold {
  std::vector<IndexRange> pending;
  std::vector<IndexRange> held;

  void hand_over() { held = std::exchange(pending, {}); }
  void drop() {
    pending.clear();
    held.clear();
  }
};

// The held ranges a flatten took, asked in index order, as runs stay.
class HeldPlaceholders {
 public:
  HeldPlaceholders() = default;
  explicit HeldPlaceholders(std::vector<IndexRange> ranges) : ranges_(std::move(ranges)) {}

  // Whether [start, start + count) lies inside one held range.
  [[nodiscard]] bool covers(std::size_t start, std::size_t count) {
    while (next_ < ranges_.size() && ranges_[next_].end <= start)
      ++next_;
    return next_ < ranges_.size() && ranges_[next_].start <= start &&
           start + count <= ranges_[next_].end;
  }

 private:
  std::vector<IndexRange> ranges_;
  std::size_t next_ = 0;
};

}  // namespace tarn::commit
