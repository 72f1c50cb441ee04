#pragma once

// While reordered rows of a growth list move, a row joined to the one after
// it keeps the gap between their join elements following a rule instead of
// each row moving on its own: paint measures the gap the two would show
// and moves the first row by the difference to the gap the joint asks for.

#include <cstdint>
#include <span>

namespace tarn {

struct JoinedRow;
struct MotionState;
struct RetainedTree;

// What the joined rows read and move: the retained tree, the motion state
// with the growth lists, and this pass's per-node row shifts, which they
// move, and row extents.
struct JoinedRowsCx {
  const RetainedTree& tree;
  MotionState& motion;
  std::span<float> row_shift;
  std::span<const float> row_extent;
};

// The gap a joint shows, from the gap measured this frame, the laid-out
// gap and, for an eased joint, how far its pacing row has come (0 to 1).
[[nodiscard]] float joined_target_gap(const JoinedRow& joint, float measured, float base,
                                      float pace);

// Moves the first row of every joined pair of every growth list (later
// pairs first, so an earlier pair sees their shifts) and drops a list's
// pairs once it is no longer reordered and none of their rows moves.
void joined_row_reorder(const JoinedRowsCx& cx);

}  // namespace tarn
