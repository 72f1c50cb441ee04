#pragma once

// The records of the frame's step of a running middle-button autoscroll:
// its session record, the tree its containers follow, the scroll offsets
// it moves and the wake times of its steps.

#include <vector>

namespace tarn {

struct AutoscrollRecord;
struct RetainedTree;
struct ScrollServices;

struct AutoscrollCx {
  const RetainedTree& tree;
  ScrollServices& scroll;
  AutoscrollRecord& autoscroll;
  // The runtime's wake times, sorted.
  std::vector<double>& deadlines;
};

}  // namespace tarn
