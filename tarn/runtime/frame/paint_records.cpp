#include "tarn/runtime/frame/paint_records.h"

#include "tarn/runtime/runtime.h"

namespace tarn {

PaintCx paint_records(Runtime& rt) {
  return PaintCx{
      .metrics = rt.metrics,
      .tree = rt.tree,
      .scroll = rt.scroll,
      .motion = rt.motion,
      .paint = rt.paint,
      .focus = rt.focus_state.focus,
      .modal = rt.modal,
      .window = rt.window,
      .commit = rt.commit,
      .timers = rt.timers,
      .text = rt.texts.text.get(),
  };
}

}  // namespace tarn
