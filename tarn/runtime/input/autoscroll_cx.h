#pragma once

// The records of the middle-button autoscroll: its session record, the
// containers it finds through the tree as the last paint placed it, the
// scroll offsets it moves and the wake times of its steps.

#include <vector>

namespace tarn {

struct AutoscrollRecord;
struct ModalRecord;
struct MotionState;
struct PaintState;
struct RetainedTree;
struct ScrollServices;
struct WindowMetrics;

struct AutoscrollCx {
  const WindowMetrics& metrics;
  const RetainedTree& tree;
  const MotionState& motion;
  const PaintState& paint;
  const ModalRecord& modal;
  ScrollServices& scroll;
  AutoscrollRecord& autoscroll;
  // The runtime's wake times, sorted.
  std::vector<double>& deadlines;
};

}  // namespace tarn
