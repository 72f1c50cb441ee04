#pragma once

// A growth list is laid out at its rows' final heights but painted as if
// each row still had its animated height. Before the tree walk, paint turns
// the rows' followers into what the walk applies per node: how far a row
// moves from its laid-out place, how tall it is drawn, how tall the soft
// fade at its moving edge is, and how far its content runs ahead of its
// edge.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarn {

class VirtualListTable;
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

  // Sizes the per-node lists to `node_count` at 0, -1, -1 and empties the
  // rest, keeping their capacity.
  void reset(std::size_t node_count);
};

// Fills `out` from the runtime's growth lists and row followers, and ends
// the lead of rows whose shrinking settled. `out` was reset for the
// runtime's nodes.
void growth_rows(const GrowthCx& cx, GrowthPaint& out);

// Keeps only the growth anchors of rows that overhang this frame; runs
// after the joined rows.
void trim_growth_anchors(const GrowthCx& cx, const GrowthPaint& out);

}  // namespace tarn
