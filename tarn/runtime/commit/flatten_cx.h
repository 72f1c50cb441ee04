#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/fx_hash.h"
#include "tarn-core/color.h"
#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/commit/memo_runs.h"
#include "tarn/runtime/commit/relayout_root.h"
#include "tarn/runtime/commit/run_shape.h"
#include "tarn/runtime/commit/stayed_runs.h"
#include "tarn/runtime/tree/path_id_table.h"

namespace tarn {

struct RetainedNode;

namespace commit {

// The node id of every path seen so far, kept from frame to frame: the same
// path keeps its id for as long as the map holds it.
struct PathIds {
  PathIdTable id_by_path;
  std::uint64_t next_id = 1;  // 0 is never an id
};

// What the runtime keeps of the commit between frames.
struct CommitState {
  PathIds ids;
  MemoMap memo;
  bool reuse_enabled = true;
  // Replaces text, selection and icon colours of the whole tree.
  std::optional<Color> tint;
  PlaceholderHold placeholders;
};

// Node id to index in the previous node list: a direct-mapped cache of
// (id, index) pairs in front of a map.
class OldIdIndex {
 public:
  void build(std::span<const RetainedNode> nodes);
  [[nodiscard]] std::optional<std::size_t> find(std::uint64_t id) const;

 private:
  static constexpr std::int64_t kEmpty = -1;
  std::vector<std::pair<std::uint64_t, std::int64_t>> cache_;
  std::unordered_map<std::uint64_t, std::size_t, base::FxIdHash> map_;
};

// A record of the previous frame taken over by this one.
struct ReusePair {
  std::uint32_t old_index = 0;
  std::uint32_t new_index = 0;

  friend bool operator==(const ReusePair&, const ReusePair&) = default;
};

// One flatten pass: the previous frame's node list, whose records this pass
// takes over, and the maps that keep node ids stable.
struct FlattenCx {
  FlattenCx(CommitState& state, std::span<RetainedNode> old_nodes);

  std::vector<ReusePair> reuse_pairs;
  // The memoised runs of this pass, and the runs it took over as blocks.
  std::vector<MemoRun> memo_runs;
  std::vector<ReuseRecord> moved_runs;
  // The carried runs whose memo entries keep their shapes, ascending, for
  // the relayout's pass over the list. The shapes are the memo map's,
  // which stands until the commit files its runs.
  std::vector<CarriedRun> shaped_runs;
  // Engaged for a pass with no old records, which makes every node in
  // index order: the nodes that hold an edit field, and the list's visits
  // for the steps after its layout (`find_list_visits`).
  std::optional<std::vector<std::uint32_t>> edit_fields;
  std::optional<ListVisits> visits;
  // The layout slots of the run being carried, kept in one call.
  std::vector<std::uint32_t> carried_slots;
  const MemoMap& memo_map;
  std::span<RetainedNode> old_nodes;
  PathIds& ids;
  std::size_t old_limit = 0;
  std::size_t cursor = 0;  // the next old record expected in order
  // The memo entry the next lookup tries first (`MemoEntries::find`).
  std::size_t memo_next = 0;
  // One past the last old record taken over or moved out so far, each of
  // which gave its path away: every old record from here on that is not
  // taken holds its path, and none of them was taken by this pass.
  std::size_t taken_past = 0;
  std::optional<Color> tint;
  // When false, old records are never taken over (ids still come from
  // their paths) and reused runs are copied.
  bool reuse_enabled = true;
  // Set by a pass with no old records whose path table held nothing: every
  // path the walk spells is new, and, siblings' keys being distinct by the
  // time a tree is flattened, no two alike, so each takes the next id
  // without a lookup (`PathIdTable::append_new`).
  bool paths_new = false;
  // Set by a pass that settles its runs once the flatten ends
  // (`settle_stayed_runs`): a run carried to its own index may then stay
  // where it stands in the previous list.
  bool runs_may_stay = false;
  // Set by a pass that knows every box the store marks written this frame
  // was marked by its own flatten: no layout wrote one since the store's
  // frame ended. Else a mark may stand for a box an earlier layout wrote
  // that no list of this pass's layouts holds.
  bool marks_own = false;
  // The old records of the runs that stayed so far, over the spare list's
  // placeholders a run staying over them need not fill, taken from the
  // commit state by the first flatten after a hand-over.
  StayedRuns stayed;
  // The nodes past the list's end that the flatten builds over, the spare
  // list's (`spare_nodes.h`); none where the list ends at the vector's end.
  std::size_t kept = 0;
  // The path of the walk's root's parent; empty above a tree's root. Below
  // the root each element's parent path is its parent node's.
  std::string path;
  // Where a keyed element's last segment is escaped when no record is
  // taken over in order.
  std::string spelled_segment;

  // The index of the first old record with the id. A walk that takes every
  // old record over in order asks for none, and one that takes all but a
  // field's (a typed key's commit) asks once: the first lookup scans the
  // old list, the second indexes it whole.
  std::optional<std::size_t> old_index_of(std::uint64_t id);

 private:
  std::optional<OldIdIndex> old_by_id_;
  bool scanned_ = false;
};

}  // namespace commit
}  // namespace tarn
