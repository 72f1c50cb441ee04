#pragma once

// The records of the key stages: a key's entry from the window host, its
// routing through the focused element, its composite and the Tab order, the
// page and scroll keys, its release, and the accessibility actions that
// arrive as keys and focus moves. A key reaches a focus move, a field edit,
// a scroll, a copy of the selection and the end of a drag or an autoscroll.

#include <vector>

#include "tarn/runtime/input/focus_cx.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/pointer.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

struct AutoscrollRecord;
struct CaretRecord;
struct CommitRecord;
struct FocusRecord;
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

// What a key's routing reads and changes: the focused element and the
// tree it climbs, the focus a key moves, the fields it edits, the
// containers it scrolls and the selection it selects all of or copies.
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
  // The virtual lists, whose rows a copy of the selection reads.
  VirtualListTable& lists;
  SelectionReader& selection_reader;
};

template <class Records>
[[nodiscard]] KeyCx key_records_of(const Records& r) {
  return KeyCx{r.metrics,         r.tree,        r.motion,  r.paint,           r.modal,
               r.window,          r.focus_state, r.pointer, r.selection,       r.selection_tracking,
               r.keyboard,        r.caret,       r.input,   r.commit,          r.traces,
               r.pending_replies, r.scroll,      r.lists,   r.selection_reader};
}

// What a queued keyboard state reads: the key stage's records its key is
// routed with, and the context handlers left for the next frame, which a
// release waits on while it holds work.
struct KeyStateCx {
  KeyCx key;
  const HandlerCx& pending;
};

// What the focused element's keyboard-state handler is called with: the
// element, and what a handler context starts from.
struct KeyStateHandlerCx {
  const TraceRecord& traces;
  const MotionState& motion;
  const RetainedTree& tree;
  const FocusState& focus_state;
  const KeyboardRecord& keyboard;
  const WindowState& window;
  SelectionReader& selection_reader;
};

template <class Records>
[[nodiscard]] KeyStateHandlerCx key_state_handler_records_of(const Records& r) {
  return KeyStateHandlerCx{r.traces, r.motion,          r.tree, r.focus_state, r.keyboard,
                           r.window, r.selection_reader};
}

// What a request of assistive technology reads and changes: the focus it
// moves and the field it edits, and the containers it scrolls.
struct A11yCx {
  FocusCx focus;
  const ScrollServices& scroll;
};

template <class Records>
[[nodiscard]] A11yCx a11y_records_of(const Records& r) {
  return A11yCx{focus_records_of(r), r.scroll};
}

// What a key's entry from the window host reads before it queues the key:
// the modifiers it stores, the pointer's held drag an Escape ends, the
// running autoscroll, which swallows a pressed key, and the queue the key
// waits in.
struct KeyEntryCx {
  HeldDragCx drag;
  std::vector<QueuedInput>& queue;
  KeyboardRecord& keyboard;
  AutoscrollRecord& autoscroll;
};

// What the host's key-up entry reads: whether a frame is due, whether
// any element takes releases, and the keyboard's release pairing.
struct KeyUpEntryCx {
  const RetainedTree& tree;
  const CommitRecord& commit;
  const HandlerCx& pending;
  KeyboardRecord& keyboard;
  InputRecord& input;
};

// What a queued release's delivery reads: the elements that may take it
// as the last paint placed them, the focus it falls back to and the
// keyboard's release pairing.
struct KeyUpCx {
  HitCx hit;
  const FocusRecord& focus;
  KeyboardRecord& keyboard;
  InputRecord& input;
};

template <class Records>
[[nodiscard]] KeyUpCx key_up_records_of(const Records& r) {
  return KeyUpCx{hit_records_of(r), r.focus_state.focus, r.keyboard, r.input};
}

}  // namespace tarn
