#include "tarn/runtime/frame/input_records.h"

#include "tarn/runtime/runtime.h"

namespace tarn {

InputCx input_records(Runtime& rt) {
  return InputCx{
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
  };
}

MenuCx menu_records(Runtime& rt) {
  return MenuCx{rt.window, rt.tree, rt.motion, rt.paint, rt.traces, rt.commit};
}

DialogCx dialog_records(Runtime& rt) {
  return DialogCx{rt.window, rt.input, rt.commit};
}

}  // namespace tarn
