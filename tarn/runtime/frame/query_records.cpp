/*
 * Each function gathers from the runtime just the parts that one kind of query, event or focus
 * report works on, so the code receiving them does not need the whole runtime. Several bundles are
 * built from others, such as the read refresh from the layout reads. The values are given without
 * names, so their order alone decides where each one lands.
 */
#include "tarn/runtime/frame/query_records.h"

#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

LayoutReadCx layout_read_records(const Runtime& rt) {
  return LayoutReadCx{rt.tree, rt.scroll.states, rt.metrics, rt.commit.generation};
}

ReadRefreshCx read_refresh_records(Runtime& rt) {
  return ReadRefreshCx{layout_read_records(rt), rt.tree.key_path_index, rt.layout_read.layout_reads,
                       rt.selection};
}

LayoutEventCx layout_event_records(Runtime& rt) {
  return LayoutEventCx{
      rt.tree,    rt.motion,      rt.scroll.states,     rt.paint,
      rt.metrics, rt.layout_read, rt.input.input_queue, rt.frame_state.read_silence};
}

ElementEntryCx element_entry_records(const Runtime& rt) {
  return ElementEntryCx{rt.tree,  rt.motion,  rt.scroll.states,
                        rt.paint, rt.metrics, rt.focus_state.focus};
}

ElementQueryCx element_query_records(Runtime& rt) {
  return ElementQueryCx{hit_records(rt), rt.commit.dirty, rt.pending};
}

LinksCx links_records(const Runtime& rt) {
  return LinksCx{rt.tree, rt.motion, rt.paint, rt.scroll.states, rt.metrics};
}

CaretCx caret_records(const Runtime& rt) {
  return CaretCx{rt.tree, rt.scroll.states, rt.metrics, rt.paint.content.field_scroll, rt.motion};
}

PlaygroundFocusCx playground_focus_records(Runtime& rt) {
  return PlaygroundFocusCx{rt.tree, rt.focus_state.focus, rt.commit.dirty};
}

void clear_focus_and_notify(Runtime& rt, AppHooks& hooks) {
  // The current focus_visible is passed on as it stands. The notification comes second because its
  // records are taken from the runtime after focus has been cleared.
  focus_set(focus_records(rt), FocusApp{hooks, rt.pending}, std::nullopt,
            rt.focus_state.focus.focus_visible != 0);
  notify_focus_moved(playground_focus_records(rt), hooks, 0);
}

}  // namespace tarn
