#pragma once

// The records of the wheel stage: wheel steps and touchpad gestures are
// routed through the tree as the last paint placed it, latch in the
// pointer record, queue in the input record and move scroll offsets.

#include "tarn/runtime/input/hit_records.h"

namespace tarn {

struct InputRecord;
struct ModalRecord;
struct MotionState;
struct PaintState;
struct PointerInput;
struct RetainedTree;
struct ScrollServices;
struct WindowMetrics;

struct WheelCx {
  const WindowMetrics& metrics;
  const RetainedTree& tree;
  const MotionState& motion;
  const PaintState& paint;
  const ModalRecord& modal;
  ScrollServices& scroll;
  InputRecord& input;
  PointerInput& pointer;
};

// The wheel stage's records of anything that holds them under these names:
// the runtime and the input context lend them alike.
template <class Records>
[[nodiscard]] WheelCx wheel_records_of(Records& r) {
  return WheelCx{r.metrics, r.tree, r.motion, r.paint, r.modal, r.scroll, r.input, r.pointer};
}

// What choosing the container of a wheel step reads: the elements under
// the point as the last paint placed them, the scroll offsets and the
// pointer's latches, which hold a container across a movement's steps.
struct WheelTargetCx {
  HitCx hit;
  const ScrollServices& scroll;
  PointerInput& pointer;
};

template <class Records>
[[nodiscard]] WheelTargetCx wheel_target_records_of(const Records& r) {
  return WheelTargetCx{hit_records_of(r), r.scroll, r.pointer};
}

}  // namespace tarn
