#pragma once

// The records the dispatcher lends the stages a queued input event reaches:
// the window host and the frame driver lend them for one delivery, and the
// dispatcher hands each stage the narrow context it works on.

#include "tarn/runtime/selection/selection_store.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

struct CaretRecord;
struct ClipboardRequests;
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
struct TextRecord;
struct TraceRecord;
struct WindowMetrics;
struct WindowState;
class VirtualListTable;

struct DispatchCx {
  WindowMetrics& metrics;
  RetainedTree& tree;
  ScrollServices& scroll;
  MotionState& motion;
  PaintState& paint;
  InputRecord& input;
  PointerInput& pointer;
  FocusState& focus_state;
  SelectionStore& selection;
  SelectionTracking& selection_tracking;
  // The virtual lists, whose rows a selection through them copies.
  VirtualListTable& lists;
  KeyboardRecord& keyboard;
  CaretRecord& caret;
  ModalRecord& modal;
  WindowState& window;
  CommitRecord& commit;
  TraceRecord& traces;
  // The context handlers left for the next frame: a key up waits while it
  // holds work.
  const HandlerCx& pending;
  PendingReplies& pending_replies;
  // The reads whose callbacks wait for the clipboard's answer.
  ClipboardRequests& clipboard;
  // What handlers read of the selection.
  SelectionReader& selection_reader;
};

// What an event's dispatch reads before it lends the records above: the
// texts a press's or key's hit test has its shown paragraphs shaped from.
struct DispatchEntryCx {
  DispatchCx delivery;
  TextRecord& texts;
};

}  // namespace tarn
