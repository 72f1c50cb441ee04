#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tarn {

struct MotionState;
struct PaintedRecord;
struct PointerState;
struct RetainedTree;
struct ScrollServices;
struct TouchArbiter;
struct WindowMetrics;

// What the scroll module's operations read and move. The records are the
// runtime's and are read live: a paint or a list rebuild between two steps
// of one operation changes them.
struct ScrollCx {
  const RetainedTree& tree;
  ScrollServices& scroll;
  MotionState& motion;
  const WindowMetrics& metrics;
  // Per node, what the last paint drew and the scale it painted at.
  const std::vector<PaintedRecord>& painted;
  const std::vector<float>& paint_scales;
  // Tells whether the tree's key path index is current.
  const std::uint64_t& commit_generation;
  // Whether the node or one of its ancestors plays its exit.
  std::function<bool(std::uint32_t)> in_exit;
  // The touch machine, which drives the axes a finger captured, and the
  // pointer whose held press a captured drag gives up.
  TouchArbiter& capture;
  PointerState& pointer;
};

}  // namespace tarn
