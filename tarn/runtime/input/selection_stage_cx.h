#pragma once

// The records of the selection's input stages: a selection drag near a
// scroll container's edge scrolls it, grows the selection into what comes
// into view and asks for the frame of its next step; a copy of the
// selection, by key or from its menu, reads the selected pieces.

#include <vector>

#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

struct ModalRecord;
struct MotionState;
struct PaintState;
struct PointerInput;
struct PointerState;
struct RetainedTree;
struct ScrollServices;
struct TraceRecord;
struct WindowMetrics;
class VirtualListTable;

struct EdgeScrollCx {
  const WindowMetrics& metrics;
  const RetainedTree& tree;
  const MotionState& motion;
  const PaintState& paint;
  const ModalRecord& modal;
  ScrollServices& scroll;
  PointerInput& pointer;
  SelectionStore& selection;
  SelectionTracking& selection_tracking;
  // The runtime's wake times, sorted.
  std::vector<double>& deadlines;
};

// What finding the edge band a selection drag is held in reads: the
// selection's element as the last paint placed it, the window's height,
// its container's offsets and the pointer's press.
struct EdgeBandCx {
  HitCx hit;
  const WindowMetrics& metrics;
  const ScrollServices& scroll;
  const PointerState& pointer;
  const SelectionStore& selection;
};

template <class Records>
[[nodiscard]] EdgeBandCx edge_band_records_of(const Records& r) {
  return EdgeBandCx{hit_records_of(r), r.metrics, r.scroll, r.pointer.state, r.selection};
}

struct SelectionCopyCx {
  const WindowMetrics& metrics;
  const RetainedTree& tree;
  const MotionState& motion;
  const PaintState& paint;
  const ModalRecord& modal;
  // The virtual lists, whose rows a selection through them copies.
  VirtualListTable& lists;
  const SelectionStore& selection;
  TraceRecord& traces;
};

// The copy stage's records of anything that holds them under these names:
// the runtime and the input context lend them alike.
template <class Records>
[[nodiscard]] SelectionCopyCx selection_copy_records_of(Records& r) {
  return SelectionCopyCx{r.metrics, r.tree,  r.motion,    r.paint,
                         r.modal,   r.lists, r.selection, r.traces};
}

}  // namespace tarn
