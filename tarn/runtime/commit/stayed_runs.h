#pragma once

// The old records of the runs a flatten left standing at their own indexes
// (`RunCarry::Stayed`). They bear no taken mark while the flatten runs:
// the settle makes them the new list's, and a mark set on each of them
// would cost a pass over all of them again to clear. The take-over tests
// ask these ranges instead.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "tarn-layout/store.h"

namespace tarn::commit {

// The indexes [start, end) of a node list.
struct IndexRange {
  std::size_t start = 0;
  std::size_t end = 0;

  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

// What a stay found of the records of a run after its first, which a
// hold vouches for while it stands: their layout slots, side by side in
// the table of `HeldRuns` after the first record's from `slots_from`, and
// the first one's id, which the others' follow one by one; none where
// they do not, and then no slot is kept. With the slots, where the store
// put their children when the stay kept them.
struct HeldRun {
  IndexRange later;
  std::size_t slots_from = 0;
  std::optional<std::uint64_t> first_id;
  std::optional<KeptChildren> children;
};

struct HeldRuns {
  std::vector<HeldRun> runs;
  std::vector<std::uint32_t> slots;
};

// The slots of a run's records, the first record's first, and the id of
// the second, which the later ones' follow: as the hold vouches for them
// and the stay found them; and where the store's keep of those slots put
// their children.
struct LaterRecords {
  std::span<std::uint32_t> slots;
  std::uint64_t first_id = 0;
  std::optional<KeptChildren> children;
};

class StayedRuns {
 public:
  // No more runs can stay than the memo map holds entries, and about as
  // many slots are kept as the last pass kept.
  void reserve(std::size_t runs, std::size_t slots) {
    ranges_.reserve(runs);
    held_.runs.reserve(runs);
    held_.slots.reserve(slots);
  }
  // Runs stay in index order: each one starts where the new list ends,
  // which is past the run before it. `later` is what the stay found of
  // the records after the first, none where their ids do not follow.
  void add(std::size_t start, std::size_t count, std::optional<LaterRecords> later) {
    if (!ranges_.empty() && start < ranges_.back().end) base::fatal("stayed runs out of order");
    ranges_.push_back({start, start + count});
    HeldRun& run = held_.runs.emplace_back(
        HeldRun{{start + 1, start + count}, held_.slots.size(), std::nullopt, std::nullopt});
    if (!later) return;
    if (later->slots.size() != count) base::fatal("stayed run: a slot a record");
    run.first_id = later->first_id;
    run.children = later->children;
    held_.slots.insert(held_.slots.end(), later->slots.begin(), later->slots.end());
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
  // ascending, and every node from `rest_from` on), with what their stays
  // found of them. A run's first node takes its parent link anew and is
  // entered by any read-back that walks past it. Hands the slots over.
  [[nodiscard]] HeldRuns unreached(std::span<const std::uint32_t> entered, std::size_t rest_from) {
    // Both ascend, so one walk of `entered` serves every run.
    std::erase_if(held_.runs, [&, next = entered.begin()](const HeldRun& r) mutable {
      const IndexRange& later = r.later;
      while (next != entered.end() && *next < later.start)
        ++next;
      const bool reached = next != entered.end() && *next < later.end;
      return later.start >= later.end || reached || later.end > rest_from;
    });
    return std::exchange(held_, {});
  }

 private:
  std::vector<IndexRange> ranges_;
  HeldRuns held_;
};

// What the spare list's placeholders are known to hold between commits: a
// placeholder inside one of `held` holds what a stay of the tree's record
// at its index would fill in, so that a run staying over it again need not
// write it, nor read the records it vouches for (`HeldRun`). The last
// flatten pass leaves its unreached runs `pending`; they become `held`
// when its commit makes the previous list the spare list, and the next
// flatten takes them. Whatever else moves or rewrites the tree's records,
// or lays them out again, drops both.
struct PlaceholderHold {
  HeldRuns pending;
  HeldRuns held;

  void hand_over() { held = std::exchange(pending, {}); }
  void drop() {
    pending = {};
    held = {};
  }
};

// The held ranges a flatten took, asked in index order, as runs stay.
class HeldPlaceholders {
 public:
  HeldPlaceholders() = default;
  explicit HeldPlaceholders(HeldRuns held) : held_(std::move(held)) {}

  [[nodiscard]] std::size_t slot_count() const { return held_.slots.size(); }
  // Whether [start, start + count) lies inside one held range.
  [[nodiscard]] bool covers(std::size_t start, std::size_t count) {
    const HeldRun* run = next_from(start);
    return run != nullptr && run->later.start <= start && start + count <= run->later.end;
  }
  // The records a held stay found at exactly [start, start + count), the
  // first record before them included, when it found the later ids
  // following one another.
  [[nodiscard]] std::optional<LaterRecords> vouched(std::size_t start, std::size_t count) {
    const HeldRun* run = next_from(start);
    if (run == nullptr || run->later != IndexRange{start, start + count} || !run->first_id)
      return std::nullopt;
    return LaterRecords{std::span(held_.slots).subspan(run->slots_from, count + 1), *run->first_id,
                        run->children};
  }

 private:
  // The first held range that ends past `start`.
  const HeldRun* next_from(std::size_t start) {
    while (next_ < held_.runs.size() && held_.runs[next_].later.end <= start)
      ++next_;
    return next_ < held_.runs.size() ? &held_.runs[next_] : nullptr;
  }

  HeldRuns held_;
  std::size_t next_ = 0;
};

}  // namespace tarn::commit
