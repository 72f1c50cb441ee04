/*
 * Picks out of the runtime the pieces of state each input stage works on, so a stage names what it
 * touches instead of taking the whole runtime. Some bundles are built from wider ones and narrowed
 * by helpers; the rest are listed member by member. Nothing is computed or changed here.
 */
#include "tarn/runtime/frame/input_records.h"

#include "tarn/runtime/runtime.h"

namespace tarn {

DispatchCx dispatch_records(Runtime& rt) {
  // Designated initializers must follow the declaration order of the members, so a new record goes
  // in at the same place in both.
  return DispatchCx{
      .metrics = rt.metrics,
      .tree = rt.tree,
      .scroll = rt.scroll,
      .motion = rt.motion,
      .paint = rt.paint,
      .input = rt.input,
      .pointer = rt.pointer,
      .focus_state = rt.focus_state,
      .selection = rt.selection,
      .selection_tracking = rt.selection_tracking,
      .lists = rt.lists,
      .keyboard = rt.keyboard,
      .caret = rt.caret,
      .modal = rt.modal,
      .window = rt.window,
      .commit = rt.commit,
      .traces = rt.traces,
      .pending = rt.pending,
      .pending_replies = rt.pending_replies,
      .clipboard = rt.clipboard,
      .selection_reader = rt.selection_reader,
  };
}

DispatchEntryCx dispatch_entry_records(Runtime& rt) {
  return DispatchEntryCx{dispatch_records(rt), rt.texts};
}

PointerRouteCx pointer_route_records(Runtime& rt) {
  // Filled by position: the order here has to match the struct's. Of the timers, only the
  // deadlines are handed over.
  return PointerRouteCx{rt.metrics,
                        rt.tree,
                        rt.motion,
                        rt.paint,
                        rt.modal,
                        rt.scroll,
                        rt.input,
                        rt.pointer,
                        rt.focus_state,
                        rt.selection,
                        rt.selection_tracking,
                        rt.lists,
                        rt.timers.deadlines};
}

FocusCx focus_records(Runtime& rt) {
  // Narrowed from the dispatch records, so both draw on the same runtime state.
  return focus_records_of(dispatch_records(rt));
}

FocusMoveCx focus_move_records(Runtime& rt, const std::vector<RetainedNode>& nodes) {
  // Only the node list comes from the caller; focus, replies, pointer and selection are still the
  // runtime's, even while the commit's nodes are not yet installed.
  return FocusMoveCx{nodes,        rt.focus_state.focus,  rt.pending_replies,      rt.pointer.state,
                     rt.selection, rt.selection_tracking, rt.paint.pass.text_input};
}

FocusMoveCx focus_move_records(Runtime& rt) {
  return focus_move_records(rt, rt.tree.nodes);
}

KeyEntryCx key_entry_records(Runtime& rt) {
  // Narrows in two steps, from route to pointer to held drag, then adds what keys need besides.
  return KeyEntryCx{held_drag_records_of(pointer_records_of(pointer_route_records(rt))),
                    rt.input.input_queue, rt.keyboard, rt.autoscroll};
}

ButtonsCx buttons_records(Runtime& rt) {
  // The autoscroll state is the one that the key and autoscroll records also take.
  return ButtonsCx{hit_records_of(rt), link_records_of(rt), rt.pointer, rt.autoscroll};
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
