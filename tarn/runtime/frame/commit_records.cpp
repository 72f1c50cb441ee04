#include "tarn/runtime/frame/commit_records.h"

#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

commit::ApplyCx apply_records(Runtime& rt) {
  return commit::ApplyCx{
      .metrics = rt.metrics,
      .tree = rt.tree,
      .scroll = rt.scroll,
      .lists = rt.lists,
      .motion = rt.motion,
      .paint = rt.paint,
      .commit = rt.commit,
      .layout = rt.layout,
      .pointer = rt.pointer,
      .input = rt.input,
      .focus = rt.focus_state,
      .selection = rt.selection,
      .modal = rt.modal,
      .replies = rt.pending_replies,
      .window = rt.window,
      .timers = rt.timers,
      .text = rt.texts.text.get(),
      .move_focus =
          [&rt](std::optional<std::string> path, bool visible) {
            return focus_set(focus_move_records(rt), std::move(path), visible);
          },
  };
}

commit::RelayoutCx relayout_records(Runtime& rt) {
  return commit::RelayoutCx{
      .tree = rt.tree,
      .layout = rt.layout,
      .lists = rt.lists,
      .scroll = rt.scroll.states,
      .commit = rt.commit,
      .metrics = rt.metrics,
      .text = rt.texts.text.get(),
  };
}

}  // namespace tarn
