#pragma once

// The records of the key stages: a key's entry from the window host, its
// routing through the focused element, its composite and the Tab order, the
// page and scroll keys, its release, and the accessibility actions that
// arrive as keys and focus moves. A key reaches a focus move, a field edit,
// a scroll, a copy of the selection and the end of a drag or an autoscroll.

#include <vector>

#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

struct AutoscrollRecord;
struct CaretRecord;
struct CommitRecord;
struct FocusState;
struct HandlerCx;
struct InputRecord;
struct KeyboardRecord;
struct ModalRecord;
struct MotionState;
struct PaintState;
struct PendingReplies;
struct PointerInput;
struct RetainedTree;
struct ScrollServices;
struct TraceRecord;
struct WindowMetrics;
struct WindowState;
class VirtualListTable;

struct KeyCx {
  const WindowMetrics& metrics;
  const RetainedTree& tree;
  const MotionState& motion;
  PaintState& paint;
  const ModalRecord& modal;
  const WindowState& window;
  FocusState& focus_state;
  PointerInput& pointer;
  SelectionStore& selection;
  SelectionTracking& selection_tracking;
  KeyboardRecord& keyboard;
  CaretRecord& caret;
  InputRecord& input;
  CommitRecord& commit;
  TraceRecord& traces;
  PendingReplies& pending_replies;
  ScrollServices& scroll;
  AutoscrollRecord& autoscroll;
  // The virtual lists, whose rows a copy of the selection reads.
  VirtualListTable& lists;
  // The runtime's wake times, sorted.
  std::vector<double>& deadlines;
  // The context handlers left for the next frame: a key up waits while it
  // holds work.
  const HandlerCx& pending;
  SelectionReader& selection_reader;
};

template <class Records>
[[nodiscard]] KeyCx key_records_of(const Records& r) {
  return KeyCx{r.metrics,         r.tree,        r.motion,     r.paint,     r.modal,
               r.window,          r.focus_state, r.pointer,    r.selection, r.selection_tracking,
               r.keyboard,        r.caret,       r.input,      r.commit,    r.traces,
               r.pending_replies, r.scroll,      r.autoscroll, r.lists,     r.deadlines,
               r.pending,         r.selection_reader};
}

}  // namespace tarn
