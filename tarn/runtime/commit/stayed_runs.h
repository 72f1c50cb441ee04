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

// What a stay found of the records of a run after its first when their
// ids follow one another: the first one's id, and where the store put
// their children when the stay kept their slots; and the id of the run's
// first record, which the stay found its slot to hold.
struct FollowingIds {
  std::uint64_t head_id = 0;
  std::uint64_t first_id = 0;
  KeptChildren children;
};

// A run that stayed at [first, end) of the list, and where the tables of
// `HeldRuns` keep what the stay found of its records after the first,
// which a hold vouches for while it stands: their layout slots, after the
// first record's from `slots_from`, and their ids at `ids_at`; `kNoIds`
// where they do not follow, and then no slot is kept. Indexes as the
// tree's parent links hold them. What the stay found stands in the tables
// rather than in the run, so that a run is a quarter of a line: every run
// is written once a stay and read again by the hand-over, and only a stay
// over it again reads its ids.
struct HeldRun {
  static constexpr std::uint32_t kNoIds = 0xFFFFFFFF;

  std::uint32_t first = 0;
  std::uint32_t end = 0;
  std::uint32_t slots_from = 0;
  std::uint32_t ids_at = kNoIds;

  // The index of the run's second record, where the later ones start.
  [[nodiscard]] std::size_t later_start() const { return std::size_t{first} + 1; }
  [[nodiscard]] bool ids_follow() const { return ids_at != kNoIds; }
};

struct HeldRuns {
  std::vector<HeldRun> runs;
  std::vector<std::uint32_t> slots;
  std::vector<FollowingIds> ids;
};

// The slots of a run's records, the first record's first, the id of the
// first record and that of the second, which the later ones' follow: as
// the hold vouches for them and the stay found them; and where the
// store's keep of those slots put their children.
struct LaterRecords {
  std::span<std::uint32_t> slots;
  std::uint64_t head_id = 0;
  std::uint64_t first_id = 0;
  KeptChildren children;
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

// The runs a flatten pass left standing, built over the runs the last
// pass's hold took over (`PlaceholderHold`), which the pass asks in index
// order as runs stay. The two share one slot table: a run that stays over
// a held one again keeps its slots where the held stay left them, so that
// a run staying frame after frame copies none of them; nor the ids table,
// where such a run rewrites what its stay found in place.
class StayedRuns {
 public:
  StayedRuns() = default;
  explicit StayedRuns(HeldRuns held)
      : held_(std::move(held.runs)), slots_(std::move(held.slots)), ids_(std::move(held.ids)) {}

  // No more runs can stay than the memo map holds entries.
  void reserve(std::size_t runs) { runs_.reserve(runs); }
  // Runs stay in index order: each one starts where the new list ends,
  // which is past the run before it. `later` is what the stay found of
  // the records after the first, none where their ids do not follow.
  void add(std::size_t start, std::size_t count, std::optional<LaterRecords> later) {
    if (!later) {
      push(start, count, slots_.size(), HeldRun::kNoIds);
      return;
    }
    if (later->slots.size() != count) base::fatal("stayed run: a slot a record");
    if (ids_.size() >= HeldRun::kNoIds) base::fatal("stayed run past the indexes");
    push(start, count, slots_.size(), ids_.size());
    slots_.insert(slots_.end(), later->slots.begin(), later->slots.end());
    ids_.push_back(FollowingIds{later->head_id, later->first_id, later->children});
  }
  // A run that stays over the held one `vouched` answered for last: its
  // slots are the ones `vouched` handed out, where the held stay left
  // them, as the caller updated them, and its ids take the held ones'
  // place, which no other run names.
  void add_again(std::size_t start, std::size_t count, const LaterRecords& later) {
    const HeldRun* held = next_held(start + 1);
    if (held == nullptr || held->first != start || held->end != start + count ||
        !held->ids_follow() || later.slots.data() != slots_.data() + held->slots_from ||
        later.slots.size() != count)
      base::fatal("stayed run: not the held one");
    ids_[held->ids_at] = FollowingIds{later.head_id, later.first_id, later.children};
    push(start, count, held->slots_from, held->ids_at);
  }
  [[nodiscard]] bool holds(std::size_t index) const { return overlaps(index, 1); }
  // Whether any record of [start, start + count) stayed. The flatten asks
  // mostly past the last run, which needs no search.
  [[nodiscard]] bool overlaps(std::size_t start, std::size_t count) const {
    if (runs_.empty() || start >= runs_.back().end) return false;
    const auto after = std::ranges::upper_bound(runs_, start, {}, &HeldRun::end);
    return after != runs_.end() && after->first < start + count;
  }

  // Whether [start, start + count) lies inside one held range.
  [[nodiscard]] bool covers(std::size_t start, std::size_t count) {
    const HeldRun* run = next_held(start);
    return run != nullptr && run->later_start() <= start && start + count <= run->end;
  }
  // The records a held stay found at exactly [start, start + count), the
  // first record before them included, when it found the later ids
  // following one another. The slots stand in the shared table until the
  // next `add` of a run that does not stay again.
  [[nodiscard]] std::optional<LaterRecords> vouched(std::size_t start, std::size_t count) {
    const HeldRun* run = next_held(start);
    if (run == nullptr || run->later_start() != start || run->end != start + count ||
        !run->ids_follow())
      return std::nullopt;
    const FollowingIds& ids = ids_[run->ids_at];
    return LaterRecords{std::span(slots_).subspan(run->slots_from, count + 1), ids.head_id,
                        ids.first_id, ids.children};
  }

  // The nodes after each run's first whose placeholders hold what a stay
  // of their records, as they stand after the read-backs, would fill in:
  // those of the runs whose later nodes no read-back reached (`entered`
  // ascending, and every node from `rest_from` on), with what their stays
  // found of them. A run's first node takes its parent link anew and is
  // entered by any read-back that walks past it. Hands the runs and their
  // slots over, which ends the pass's stays: none is asked of after it.
  [[nodiscard]] HeldRuns unreached(std::span<const std::uint32_t> entered, std::size_t rest_from) {
    // Both ascend, so one walk of `entered` serves every run.
    std::erase_if(runs_, [&, next = entered.begin()](const HeldRun& r) mutable {
      while (next != entered.end() && *next < r.later_start())
        ++next;
      const bool reached = next != entered.end() && *next < r.end;
      return r.later_start() >= r.end || reached || r.end > rest_from;
    });
    drop_dead_entries();
    held_ = {};
    next_ = 0;
    return HeldRuns{std::exchange(runs_, {}), std::exchange(slots_, {}), std::exchange(ids_, {})};
  }

 private:
  static constexpr std::size_t kMaxIndex = 0xFFFFFFFF;

  // `ids_at` is `HeldRun::kNoIds` where the ids do not follow. Inlined:
  // it runs once a stay, and out of line its call cost as much as its body.
  [[gnu::always_inline]] void push(std::size_t start, std::size_t count, std::size_t slots_from,
                                   std::size_t ids_at) {
    if (!runs_.empty() && start < runs_.back().end) base::fatal("stayed runs out of order");
    if (count > kMaxIndex || start > kMaxIndex - count || slots_from > kMaxIndex ||
        ids_at > kMaxIndex)
      base::fatal("stayed run past the indexes");
    runs_.push_back(
        HeldRun{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(start + count),
                static_cast<std::uint32_t>(slots_from), static_cast<std::uint32_t>(ids_at)});
  }

  // The first held range that ends past `start`.
  const HeldRun* next_held(std::size_t start) {
    while (next_ < held_.size() && held_[next_].end <= start)
      ++next_;
    return next_ < held_.size() ? &held_[next_] : nullptr;
  }

  // The slots and ids of held runs that did not stay again, and of runs
  // the hand-over drops, stand in the tables unused; once they outnumber
  // the ones in use in either table, both are made anew of those alone, so
  // that each stays within twice what the runs keep.
  void drop_dead_entries() {
    std::size_t used_slots = 0;
    std::size_t used_ids = 0;
    for (const HeldRun& r : runs_) {
      if (!r.ids_follow()) continue;
      used_slots += r.end - r.first;
      ++used_ids;
    }
    if (slots_.size() <= 2 * used_slots && ids_.size() <= 2 * used_ids) return;
    std::vector<std::uint32_t> slots;
    slots.reserve(used_slots);
    std::vector<FollowingIds> ids;
    ids.reserve(used_ids);
    for (HeldRun& r : runs_) {
      if (!r.ids_follow()) continue;
      const auto from = slots_.begin() + r.slots_from;
      r.slots_from = static_cast<std::uint32_t>(slots.size());
      slots.insert(slots.end(), from, from + (r.end - r.first));
      ids.push_back(ids_[r.ids_at]);
      r.ids_at = static_cast<std::uint32_t>(ids.size() - 1);
    }
    slots_ = std::move(slots);
    ids_ = std::move(ids);
  }

  std::vector<HeldRun> held_;
  std::size_t next_ = 0;
  std::vector<HeldRun> runs_;
  std::vector<std::uint32_t> slots_;
  std::vector<FollowingIds> ids_;
};

}  // namespace tarn::commit
