#pragma once

// The primary button's press, the pointer's moves and the release, as the
// window host delivers them between frames: they decide the target with
// the hit tests, count repeated presses, keep the held press in the press
// slot, and queue the element events the next frame delivers.

#include <optional>
#include <string>
#include <vector>

#include "tarn-core/shape.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/hover.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

class AppHooks;
struct DragOutRecord;
struct FocusRecord;
struct PointerState;

// What a move, the release and a cancelled press read and write: the
// pointer's state, the events they queue, the focus hover shows on, where
// paint placed the elements, and the hover delays on the runtime clock.
struct PointerCx {
  PointerState& state;
  std::vector<QueuedInput>& queue;
  const FocusRecord& focus;
  HitCx hit;
  Point window_size;  // logical units
  // The runtime clock, which hover delays run on, and its wake times.
  double clock = 0.0;
  std::vector<double>& deadlines;
  // While the window host can run a system drag, a press on an element
  // with a drag-out source starts one once it travels far enough.
  bool drag_out_mode = false;
  // The text selection a press on selectable text starts, a drag moves and
  // the release settles; without them presses leave it alone.
  SelectionStore* selection = nullptr;
  SelectionTracking* selection_tracking = nullptr;
};

// The system drag a press that travelled far enough starts: the one the
// host runs now, and the hooks whose application state the element's
// drag-out source is asked with (none: nothing drags out).
struct DragOutCx {
  std::optional<DragOutRecord>& pending;
  AppHooks* hooks = nullptr;
};

// What a primary press reads and writes: the records of a move less the
// hover clock and the window's size, and the links a press on selectable
// text may land on.
struct PointerPressCx {
  PointerState& state;
  std::vector<QueuedInput>& queue;
  FocusRecord& focus;
  HitCx hit;
  bool drag_out_mode = false;
  SelectionStore* selection = nullptr;
  SelectionTracking* selection_tracking = nullptr;
  std::optional<LinksCx> links;
};

// A primary press as it came: the window point, the host's input time
// when it stamped one (else the runtime clock), Shift as the keyboard last
// reported it (a field press with it held extends the selection), and
// whether touch code made it.
struct PointerPress {
  Point at;
  double time = 0.0;
  bool shift = false;
  bool synthetic = false;
};

// What ending or repeating the held press's own drag reads: the press, the
// queue its last step joins, the element as the last paint placed it, and
// whether the press would carry its element off in a system drag instead.
struct HeldDragCx {
  PointerState& state;
  std::vector<QueuedInput>& queue;
  HitCx hit;
  Point window_size;  // logical units
  bool drag_out_mode = false;
};

template <class Records>
[[nodiscard]] HeldDragCx held_drag_records_of(const Records& r) {
  return HeldDragCx{r.state, r.queue, r.hit, r.window_size, r.drag_out_mode};
}

// The pointer's records among those of anything that holds them under
// the runtime's names.
template <class Records>
[[nodiscard]] PointerCx pointer_records_of(const Records& r) {
  return PointerCx{r.pointer.state,
                   r.input.input_queue,
                   r.focus_state.focus,
                   hit_records_of(r),
                   Point{r.metrics.logical_width, r.metrics.logical_height},
                   r.motion.clock,
                   r.deadlines,
                   r.pointer.drag_out_mode,
                   &r.selection,
                   &r.selection_tracking};
}

template <class Records>
[[nodiscard]] DragOutCx drag_out_records_of(const Records& r, AppHooks* hooks) {
  return DragOutCx{r.pointer.pending_drag_out, hooks};
}

template <class Records>
[[nodiscard]] PointerPressCx pointer_press_records_of(const Records& r) {
  return PointerPressCx{r.pointer.state,       r.input.input_queue,     r.focus_state.focus,
                        hit_records_of(r),     r.pointer.drag_out_mode, &r.selection,
                        &r.selection_tracking, link_records_of(r)};
}

// The hover records of a pointer stage, whose hover runs on the runtime
// clock.
template <class Records>
[[nodiscard]] HoverCx pointer_hover_records_of(const Records& r) {
  return HoverCx{r.state, r.queue, r.focus, r.hit, r.clock, r.deadlines};
}

// A primary-button press.
void handle_pointer_press(const PointerPressCx& cx, const PointerPress& press);

// A pointer move; the host delivers drags, a release passes whether its
// point moved.
void handle_pointer_move(const PointerCx& cx, const DragOutCx& drag_out, Point p,
                         bool deliver_drag);

// The primary button's release: ends the drag and turns a clean press into
// `Press` or `DoublePress`; `now` is the host's input time when it stamped
// one, else the runtime clock.
void handle_primary_release(const PointerCx& cx, const DragOutCx& drag_out, Point p, double now);

// The pointer left the window: hover ends unless a press holds it.
void pointer_left(const HoverCx& cx);

// Escape ends the drag of the held press: the element's drag ends where
// the pointer is (at the press point once it left the window) and the
// press is dropped, so its release presses nothing. True when it ended one.
bool end_pointer_drag(const HeldDragCx& cx);
// Ends the primary press in progress without a release: its drag ends, a
// selection it was making stays as it is, and no press is delivered.
void cancel_pointer_press(const PointerCx& cx);

// The held press's element asked its drag handler to be called again: the
// call comes as a frame drag at the pointer (at the press point once it
// left the window). False when the press on that element has ended.
bool repeat_pointer_drag(const HeldDragCx& cx, const std::string& path);

// Focus goes to the path: a text-field press elsewhere forgets its count.
void field_press_focus_moved(PointerState& state, const std::optional<std::string>& path);

}  // namespace tarn
