#pragma once

// A growth list is laid out at its rows' final heights but painted as if
// each row still had its animated height. Before the tree walk, paint turns
// the rows' followers into what the walk applies per node: how far a row
// moves from its laid-out place, how tall it is drawn, how tall the soft
// fade at its moving edge is, and how far its content runs ahead of its
// edge.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"

namespace tarn {

class VirtualList;
class VirtualListTable;
struct GrowthState;
struct MotionState;
struct RetainedTree;

// What the growth of list rows reads and moves: the retained tree, the
// motion state with the rows' springs and anchors, the virtual lists and
// the window's scale.
struct GrowthCx {
  const RetainedTree& tree;
  MotionState& motion;
  VirtualListTable& lists;
  float scale_factor = 1.0f;
};

// A row whose content runs `amount` points ahead of its edge.
struct RowOverhang {
  std::uint32_t row = 0;  // node index
  float amount = 0.0f;
  friend bool operator==(const RowOverhang&, const RowOverhang&) = default;
};

// The walk's per-node growth outputs, indexed by node. A negative extent or
// fade (NaN included) means none.
struct GrowthPaint {
  std::vector<float> row_shift;
  std::vector<float> row_extent;
  std::vector<float> row_fade;
  std::vector<RowOverhang> row_overhangs;
  // Ids of shrinking rows that settled this frame.
  std::vector<std::uint64_t> finished;
  // Set while the per-node lists hold their defaults alone; cleared by
  // every pass that may move a row of a growth list.
  bool at_defaults = false;

  // Sizes the per-node lists to `node_count` at 0, -1, -1 and empties the
  // rest, keeping their capacity; lists at their defaults are not refilled.
  void reset(std::size_t node_count);
};

// A row of a virtual list's window that takes part in the row growth.
struct GrowthRowEntry {
  std::uint64_t id = 0;
  bool moving = false;
  float offset = 0.0f;
  bool check_followers = false;
  bool keep_settled = false;

  friend bool operator==(const GrowthRowEntry&, const GrowthRowEntry&) = default;
};

// The row's growth entry when its key is one of the list's rows in the
// window [first, end): moving while it has a growth offset or, when
// followers are checked, while its follower runs or rests above 0.01. A row
// that does not move is kept only with `keep_settled`.
[[nodiscard]] std::optional<GrowthRowEntry> growth_row_entry(
    const RetainedTree& tree, const MotionState& motion, std::uint32_t node,
    const std::unordered_map<std::uint64_t, float, base::FxIdHash>& growth_offsets,
    bool check_followers, bool keep_settled, const VirtualList& list, std::size_t first,
    std::size_t end);

// How far below its laid-out place the row `row` (a node id) of the growth
// list `state` is drawn: the rows before it stand at their shown heights,
// which the layout already holds at their final ones. None when the list
// does not follow the row.
[[nodiscard]] std::optional<float> growth_row_shift(const GrowthState& state,
                                                    const MotionState& motion, std::uint64_t row);
// The same distance for every row the list follows, by row id, into `out`.
void add_growth_row_shifts(const GrowthState& state, const MotionState& motion,
                           std::unordered_map<std::uint64_t, float, base::FxIdHash>& out);

}  // namespace tarn
