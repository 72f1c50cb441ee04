#pragma once

// The records of a focus move and of the focused field's edits, one stage
// because each leads into the other: the field losing focus commits what
// its input method composed and hears its key sequence end, and an edit's
// Enter, Escape or Tab moves focus or presses the default button. Text
// field presses and the field's context menu work on the same records.

#include "tarn/runtime/selection/selection_store.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

struct CaretRecord;
struct CommitRecord;
struct FocusState;
struct InputRecord;
struct KeyboardRecord;
struct ModalRecord;
struct MotionState;
struct PaintState;
struct PendingReplies;
struct PointerInput;
struct RetainedTree;
struct TraceRecord;
struct WindowMetrics;
struct WindowState;

struct FocusCx {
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
  SelectionReader& selection_reader;
};

template <class Records>
[[nodiscard]] FocusCx focus_records_of(const Records& r) {
  return FocusCx{r.metrics,        r.tree,        r.motion,  r.paint,     r.modal,
                 r.window,         r.focus_state, r.pointer, r.selection, r.selection_tracking,
                 r.keyboard,       r.caret,       r.input,   r.commit,    r.traces,
                 r.pending_replies, r.selection_reader};
}

}  // namespace tarn
