#pragma once

// The primary button's press, the pointer's moves and the release, as the
// window host delivers them between frames: they decide the target with
// the hit tests, count repeated presses, keep the held press in the press
// slot, and queue the element events the next frame delivers.

#include <optional>
#include <string>
#include <vector>

#include "tarn-core/shape.h"
#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

class AppHooks;
struct DragOutRecord;
struct FocusRecord;
struct PointerRouteCx;
struct PointerState;

struct PointerCx {
  PointerState& state;
  std::vector<QueuedInput>& queue;
  FocusRecord& focus;
  HitCx hit;
  Point window_size;  // logical units
  // The host's input time when it stamped one, else the runtime clock.
  double now = 0.0;
  // The runtime clock, which hover delays run on, and its wake times.
  double clock = 0.0;
  std::vector<double>& deadlines;
  // While the window host can run a system drag, a press on an element
  // with a drag-out source starts one once it travels far enough; the
  // source is asked with the application state the hooks hand out.
  bool drag_out_mode = false;
  std::optional<DragOutRecord>& pending_drag_out;
  AppHooks* hooks = nullptr;
  // Shift as the keyboard last reported it: a field press with it held
  // extends the selection.
  bool shift = false;
  // The text selection a press on selectable text starts, a drag moves and
  // the release settles; without them presses leave it alone.
  SelectionStore* selection = nullptr;
  SelectionTracking* selection_tracking = nullptr;
  std::optional<LinksCx> links;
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

// The pointer's records as input lends them, at the input time `now`.
[[nodiscard]] PointerCx pointer_records(const PointerRouteCx& in, double now, AppHooks* hooks);

// A primary-button press at a window point; `synthetic` for presses touch
// code makes.
void handle_pointer_press(const PointerCx& cx, Point p, bool synthetic);

// A pointer move; the host delivers drags, a release passes whether its
// point moved.
void handle_pointer_move(const PointerCx& cx, Point p, bool deliver_drag);

// The primary button's release: ends the drag and turns a clean press into
// `Press` or `DoublePress`.
void handle_primary_release(const PointerCx& cx, Point p);

// The pointer left the window: hover ends unless a press holds it.
void pointer_left(const PointerCx& cx);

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
