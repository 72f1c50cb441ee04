#pragma once

// The memo map: the run of retained nodes each memoised subtree produced,
// kept from commit to commit so that an unchanged memo's run can be taken
// over whole instead of being flattened again; rebased whenever records move
// as a block and renumbered when dead records are removed.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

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
  std::uint8_t inherited_3 = 0;
  std::uint8_t inherited_9 = 0;
  bool rtl = false;
  std::uint8_t direction_set = 0;

  friend bool operator==(const MemoInputs&, const MemoInputs&) = default;
};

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
};

// The run a memo produced, under its memo id.
struct MemoEntry {
  ReuseRange range;
  MemoInputs inputs;
  // Whether no record of the run is laid out to an aspect hint, which a
  // run must hold to be carried over (`run_aspects_current`).
  bool aspects_current = true;
  // Set while `record_memo_runs` files the entry, so that its pass over
  // the entries leaves the entries filed afresh out of the moves.
  bool filed = false;
  // None where the run was not read since the entry was made.
  std::optional<RunShape> shape = std::nullopt;
};

// What the runtime keeps of memoised runs between commits. The two lists
// keep their allocations from commit to commit.
struct MemoMap {
  std::unordered_map<std::uint64_t, MemoEntry, base::NodeIdHash> entries;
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
