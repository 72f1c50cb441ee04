#include "tarn/runtime/frame/paint_records.h"

#include "tarn/runtime/input/help.h"
#include "tarn/runtime/paint/cycle.h"
#include "tarn/runtime/paint/end_of_pass.h"
#include "tarn/runtime/paint/paint_build.h"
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
      .lists = rt.lists,
      .text = rt.texts.text.get(),
  };
}

bool paint_frame(Runtime& rt) {
  const bool live = paint_build(paint_records(rt));
  // The tooltip anchors on what the pass drew and lies over all of it.
  update_tooltip(rt);
  cover_owner_tags(rt.paint);
  return live;
}

LiveFrame live_frame(const Runtime& rt) {
  return {.now = rt.now(), .tracing = rt.traces.tracing, .runtime_reason = rt.live_reason()};
}

}  // namespace tarn
