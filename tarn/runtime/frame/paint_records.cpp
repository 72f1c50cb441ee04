#include "tarn/runtime/frame/paint_records.h"

#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/hover.h"
#include "tarn/runtime/input/wake.h"
#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/paint/cycle.h"
#include "tarn/runtime/paint/end_of_pass.h"
#include "tarn/runtime/paint/help.h"
#include "tarn/runtime/paint/paint_build.h"
#include "tarn/runtime/paint/presence_rearm.h"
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
      .selection = rt.selection,
      .modal = rt.modal,
      .window = rt.window,
      .commit = CommitMarks{rt.commit.count, rt.commit.generation, rt.commit.frame_flags},
      .timers = rt.timers,
      .lists = rt.lists,
      .text = rt.texts.text.get(),
      .text_clock = rt.texts.clock,
      .warned_once = &rt.warned_once,
      .spell_wake = &rt.wake.slot.target,
  };
}

bool paint_frame(Runtime& rt) {
  const bool live = paint_build(paint_records(rt));
  rt.window.native_surfaces = rt.paint.display_list.surfaces.size();
  // The tooltip anchors on what the pass drew and lies over all of it; a
  // target it starts waiting for wakes the loop when its wait ends.
  update_tooltip(paint_records(rt), rt.pointer, rt.warned_once);
  schedule_wake(rt.pointer, rt.motion.clock, rt.timers.deadlines);
  // Rows that entered where this pass drew them out of sight start over.
  rearm_unseen_presence(paint_records(rt));
  cover_owner_tags(rt.paint);
  // Elements that moved under a resting pointer take its hover now that
  // their hit entries are where they are drawn.
  const HoverCx hover = hover_records(rt);
  hover_target_update(hover);
  hover_delay_tick(rt.pointer.state, rt.motion.clock + 1e-6, rt.input.input_queue);
  const bool hover_moves = update_hover({hover.state, hover.hit, hover.focus}, rt.motion.scene);
  return live || hover_moves;
}

LiveFrame live_frame(const Runtime& rt) {
  return {.now = rt.now(), .tracing = rt.traces.tracing, .runtime_reason = rt.live_reason()};
}

}  // namespace tarn
