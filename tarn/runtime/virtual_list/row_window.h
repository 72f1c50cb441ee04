#pragma once

// The row windows' answers, every frame before the commit, from the
// rectangles the last paint drew.

#include <cstdint>
#include <span>

#include "tarn/runtime/tree/painted_record.h"
#include "tarn/states/row_window_request.h"

namespace tarn {

struct RetainedTree;

// What the answers are read from: the tree, what the last paint drew of
// each node, and whether that paint drew this very tree.
struct RowWindowInputs {
  const RetainedTree& tree;
  std::span<const PaintedRecord> painted;
  bool painted_current = false;
};

void update_row_windows(const RowWindowInputs& in, RowWindowRequests& requests);

}  // namespace tarn
