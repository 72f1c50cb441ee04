#pragma once

// The memo map: the run of retained nodes each memoised subtree produced,
// kept from commit to commit so that an unchanged memo's run can be taken
// over whole instead of being flattened again; rebased whenever records move
// as a block and renumbered when dead records are removed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/filed_index.h"
#include "base/fx_hash.h"
#include "tarn-core/color.h"
#include "tarn/memo/reuse_ranges.h"
#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/commit/run_shape.h"

namespace tarn {

struct RetainedNode;

namespace commit {

// What a memoised subtree inherits from above it: a run recorded under one
// set of inputs stands only where the same inputs come down again. Floats
// compare with IEEE equality, so a NaN never matches.
struct MemoInputs {
  float spring_duration = 0.3f;
  float spring_bounce = 0.0f;
  float scale = 1.0f;
  std::optional<Color> tint;
  std::uint8_t mode = 0;
  bool axis = true;
  // Of the parent's record; zero at a root.
  std::uint8_t inherited_3 = 0;  // inside a pop-up
  std::uint8_t inherited_9 = 0;  // fields below recorded inactive in a remount
  bool rtl = false;
  std::uint8_t direction_set = 0;

  // The bytes from `mode` to `direction_set` compare as one block: the
  // reuse of a carried run asks this once a run, and a test a byte costs
  // more than the floats' together.
  friend bool operator==(const MemoInputs& a, const MemoInputs& b) {
    return a.spring_duration == b.spring_duration && a.spring_bounce == b.spring_bounce &&
           a.scale == b.scale && a.tint == b.tint &&
           std::memcmp(&a.mode, &b.mode, kByteFields) == 0;
  }

  static constexpr std::size_t kByteFields = 6;
};
static_assert(offsetof(MemoInputs, direction_set) + 1 - offsetof(MemoInputs, mode) ==
              MemoInputs::kByteFields);

// One memoised subtree of this commit, flattened or taken over whole.
struct MemoRun {
  std::uint64_t memo_id = 0;
  std::uint64_t first = 0;  // the index of the memoised element's record
  std::uint64_t count = 0;  // the records of the element and its descendants
  MemoInputs inputs;
  // Whether no record of the run is laid out to an aspect hint: known for
  // a run carried over, whose records are the entry's unchanged; none for
  // one flattened anew, whose records the filing reads.
  std::optional<bool> aspects_current = std::nullopt;
  // Whether the run is its entry's records carried under their own paths,
  // and so their ids, with the entry's shape: all the filing then changes
  // of the entry, while no other run of the commit filed it first, is where
  // the run starts, and it reads none of the run's records.
  bool entry_stands = false;
};

// The run a memo produced, under its memo id.
struct MemoEntry {
  // Set while `record_memo_runs` files the entry, so that its pass over
  // the entries leaves the entries filed afresh out of the moves. First,
  // beside the memo id and the run's start, as a run whose entry stands
  // files those alone (`MemoRun::entry_stands`).
  bool filed = false;
  // Whether no record of the run is laid out to an aspect hint, which a
  // run must hold to be carried over (`run_aspects_current`).
  bool aspects_current = true;
  ReuseRange range;
  MemoInputs inputs;
  // None where the run was not read since the entry was made.
  std::optional<RunShape> shape = std::nullopt;
};

// The entries under their memo ids, side by side in the order they were
// filed, which is the order the next flatten meets their memos in: a
// lookup tries the entry after the one found last before it asks the
// index, so that a view handing out the same memos reads the entries one
// after another rather than a table's buckets and nodes. An entry goes
// by trading places with the last one, so that the index changes for
// those two alone.
class MemoEntries {
 public:
  [[nodiscard]] bool empty() const { return slots_.empty(); }
  [[nodiscard]] std::size_t size() const { return slots_.size(); }
  [[nodiscard]] bool contains(std::uint64_t memo_id) const { return index_.contains(memo_id); }
  // The entry of a memo id the map holds.
  [[nodiscard]] const MemoEntry& at(std::uint64_t memo_id) const;
  [[nodiscard]] MemoEntry& at(std::uint64_t memo_id);
  // Files a new entry after the others; an id the map holds keeps its own.
  void emplace(std::uint64_t memo_id, MemoEntry entry);
  // The memo id's entry, tried at `next` first; `next` then names the
  // entry after it. Valid until the next `emplace` or removal. Inline: the
  // flatten asks once a memo, and mostly finds it there.
  [[nodiscard]] const MemoEntry* find(std::uint64_t memo_id, std::size_t& next) const {
    const std::optional<std::size_t> at = index_.find(
        memo_id, next, slots_.size(), [this](std::size_t i) { return slots_[i].memo_id; });
    return at ? &slots_[*at].entry : nullptr;
  }
  [[nodiscard]] MemoEntry* find(std::uint64_t memo_id, std::size_t& next) {
    return const_cast<MemoEntry*>(std::as_const(*this).find(memo_id, next));
  }
  // Keeps the entries `keep` answers true for, which it may change. An
  // entry moved into a removed one's place is asked in its turn.
  template <class Keep>
  void keep_if(Keep keep) {
    for (std::size_t at = 0; at < slots_.size();) {
      if (keep(slots_[at].entry)) {
        ++at;
      } else {
        remove(at);
      }
    }
  }

 private:
  // The id beside its entry, so that a lookup in order reads them
  // together.
  struct Slot {
    std::uint64_t memo_id = 0;
    MemoEntry entry;
  };

  [[nodiscard]] std::size_t position(std::uint64_t memo_id) const;
  void remove(std::size_t at);

  std::vector<Slot> slots_;
  base::FiledIndex<std::uint64_t, base::NodeIdHash> index_;
};

// What the runtime keeps of memoised runs between commits. The two lists
// keep their allocations from commit to commit.
struct MemoMap {
  MemoEntries entries;
  std::vector<MemoRun> runs;
  std::vector<ReuseRecord> moved_runs;
  std::uint64_t node_count = 0;  // of the committed list
};

// After a commit: the existing entries follow the runs that moved as a block
// (an entry no move holds is dropped), then every run of the commit that
// lies inside `nodes` is filed under its memo id. Without a run list (a
// commit that flattened nothing) the entries stay as they are. Either way
// `moved_runs` is emptied into the map, keeping its allocation.
void record_memo_runs(MemoMap& map, std::span<const RetainedNode> nodes, std::vector<MemoRun>* runs,
                      std::vector<ReuseRecord>& moved_runs);

// After dead records were removed: `survivors[old]` is the new index of an
// old record, none for a dropped one. An entry stays only while its run
// survives whole and contiguous.
void remap_memo_entries(MemoMap& map, std::span<const std::optional<std::uint64_t>> survivors);

}  // namespace commit
}  // namespace tarn
