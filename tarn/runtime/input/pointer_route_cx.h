#pragma once

// The records of pointer routing: presses, moves and releases of every
// button, touch contacts and the held press's drag repeats are routed
// through the tree as the last paint placed it, keep their state in the
// pointer record, queue element events in the input record and may start a
// text selection or a touch scroll.

#include <vector>

#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

struct FocusState;
struct InputRecord;
struct ModalRecord;
struct MotionState;
struct PaintState;
struct PointerInput;
struct RetainedTree;
struct ScrollServices;
struct TraceRecord;
class VirtualListTable;
struct WindowMetrics;

struct PointerRouteCx {
  const WindowMetrics& metrics;
  const RetainedTree& tree;
  const MotionState& motion;
  const PaintState& paint;
  const ModalRecord& modal;
  ScrollServices& scroll;
  InputRecord& input;
  PointerInput& pointer;
  FocusState& focus_state;
  SelectionStore& selection;
  SelectionTracking& selection_tracking;
  // The virtual lists, whose rows a selection's ends may lie in.
  const VirtualListTable& lists;
  // The runtime's wake times, sorted.
  std::vector<double>& deadlines;
};

template <class Records>
[[nodiscard]] PointerRouteCx pointer_route_records_of(const Records& r) {
  return PointerRouteCx{r.metrics,
                        r.tree,
                        r.motion,
                        r.paint,
                        r.modal,
                        r.scroll,
                        r.input,
                        r.pointer,
                        r.focus_state,
                        r.selection,
                        r.selection_tracking,
                        r.lists,
                        r.deadlines};
}

// What a file dragged over the window and dropped on it touches: the
// element under it, the drag's hover in the pointer record and the trace.
struct DropCx {
  const WindowMetrics& metrics;
  const RetainedTree& tree;
  const MotionState& motion;
  const PaintState& paint;
  const ModalRecord& modal;
  PointerInput& pointer;
  TraceRecord& traces;
};

template <class Records>
[[nodiscard]] DropCx drop_records_of(const Records& r) {
  return DropCx{r.metrics, r.tree, r.motion, r.paint, r.modal, r.pointer, r.traces};
}

}  // namespace tarn
