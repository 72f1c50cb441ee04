#include "tarn/runtime/frame/input_records.h"

#include "tarn/runtime/runtime.h"

namespace tarn {

DispatchCx dispatch_records(Runtime& rt) {
  return DispatchCx{
      .metrics = rt.metrics,
      .tree = rt.tree,
      .scroll = rt.scroll,
      .motion = rt.motion,
      .paint = rt.paint,
      .deadlines = rt.timers.deadlines,
      .input = rt.input,
      .pointer = rt.pointer,
      .focus_state = rt.focus_state,
      .selection = rt.selection,
      .selection_tracking = rt.selection_tracking,
      .lists = rt.lists,
      .autoscroll = rt.autoscroll,
      .keyboard = rt.keyboard,
      .caret = rt.caret,
      .modal = rt.modal,
      .window = rt.window,
      .commit = rt.commit,
      .traces = rt.traces,
      .texts = rt.texts,
      .pending = rt.pending,
      .pending_replies = rt.pending_replies,
      .clipboard = rt.clipboard,
      .selection_reader = rt.selection_reader,
  };
}

PointerRouteCx pointer_route_records(Runtime& rt) {
  return pointer_route_records_of(dispatch_records(rt));
}

FocusCx focus_records(Runtime& rt) {
  return focus_records_of(dispatch_records(rt));
}

FocusMoveCx focus_move_records(Runtime& rt, const std::vector<RetainedNode>& nodes) {
  return FocusMoveCx{nodes,        rt.focus_state.focus,  rt.pending_replies,      rt.pointer.state,
                     rt.selection, rt.selection_tracking, rt.paint.pass.text_input};
}

FocusMoveCx focus_move_records(Runtime& rt) {
  return focus_move_records(rt, rt.tree.nodes);
}

KeyCx key_records(Runtime& rt) {
  return key_records_of(dispatch_records(rt));
}

KeyEntryCx key_entry_records(Runtime& rt) {
  return KeyEntryCx{pointer_route_records(rt), rt.keyboard, rt.autoscroll};
}

MenuCx menu_records(Runtime& rt) {
  return MenuCx{rt.window, rt.tree, rt.motion, rt.paint, rt.traces, rt.commit};
}

DialogCx dialog_records(Runtime& rt) {
  return DialogCx{rt.window, rt.input, rt.commit};
}

WheelCx wheel_records(Runtime& rt) {
  return wheel_records_of(rt);
}

EdgeScrollCx edge_scroll_records(Runtime& rt) {
  return EdgeScrollCx{rt.metrics,         rt.tree,      rt.motion,
                      rt.paint,           rt.modal,     rt.scroll,
                      rt.pointer,         rt.selection, rt.selection_tracking,
                      rt.timers.deadlines};
}

AutoscrollCx autoscroll_records(Runtime& rt) {
  return AutoscrollCx{rt.tree, rt.scroll, rt.autoscroll, rt.timers.deadlines};
}

}  // namespace tarn
