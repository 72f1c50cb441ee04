#pragma once

// The window host's pointer entries into the runtime, in logical window
// units, with the host's input time in seconds; and the records the hit
// and hover queries read, taken from the runtime.

#include "tarn-core/shape.h"
#include "tarn/runtime/input/hover.h"
#include "tarn/runtime/input/touch.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/states/cursor_request.h"

namespace tarn {

class AppHooks;
struct HeldDragCx;
class Runtime;

[[nodiscard]] HitCx hit_records(const Runtime& rt);
[[nodiscard]] HoverCx hover_records(Runtime& rt);
[[nodiscard]] HeldDragCx held_drag_records(Runtime& rt);

// A move may start a drag-out, which asks the element for its data with
// the application state the hooks hand out; without hooks nothing drags
// out. A move, the pointer leaving and a cancel read no input time: hover
// runs on the runtime clock.
void host_pointer_move(Runtime& rt, Point p, double now, AppHooks* hooks = nullptr);
void host_pointer_press(Runtime& rt, Point p, double now);
void host_pointer_release(Runtime& rt, Point p, double now);
void host_pointer_left(Runtime& rt, double now);
// Drops every pointer interaction in progress (the window lost focus or
// closes): the press and its drag, a held button, the autoscroll.
void cancel_pointer_interaction(Runtime& rt, double now);
void host_touch(Runtime& rt, std::uint64_t contact, TouchPhase phase, Point p, double now);
// While the runtime follows a touch contact, the mouse's events are the
// touch's echo and are dropped.
[[nodiscard]] bool host_follows_touch(const Runtime& rt);

// The cursor the window shows for the pointer now, for apply_os_cursor
// after each input and frame; the pointer counts as inside while the
// runtime knows its position.
[[nodiscard]] CursorRequest host_cursor(const Runtime& rt);

}  // namespace tarn
