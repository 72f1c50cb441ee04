/*
 * Turns the host's pointer and touch events into calls on the input handlers, building the records
 * each handler needs from the runtime at the moment of the call. A running autoscroll gets first
 * claim on primary presses and releases. Link clicks are handled here, around the general press
 * and release handling: the press stores the link in the pointer state, and the release reads it,
 * clears it and queues the event.
 */
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/frame/query_records.h"

#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/autoscroll_cursor.h"
#include "tarn/runtime/input/autoscroll_entries.h"
#include "tarn/runtime/input/buttons.h"
#include "tarn/runtime/input/cursor.h"
#include "tarn/runtime/input/pointer.h"
#include "tarn/runtime/input/selection_edge_scroll.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

HitCx hit_records(const Runtime& rt) {
  return hit_records_of(rt);
}

HoverCx hover_records(Runtime& rt) {
  return hover_records_of(pointer_route_records(rt));
}

HeldDragCx held_drag_records(Runtime& rt) {
  return held_drag_records_of(pointer_records_of(pointer_route_records(rt)));
}

void host_pointer_move(Runtime& rt, Point p, double /*now*/, AppHooks* hooks) {
  const PointerRouteCx route = pointer_route_records(rt);
  handle_pointer_move(pointer_records_of(route), drag_out_records_of(route, hooks), p, true);
  edge_scroll_pointer_moved(edge_scroll_records(rt), p);
  autoscroll_pointer_moved(rt.autoscroll, p, rt.motion.clock, rt.timers.deadlines);
}

void host_pointer_press(Runtime& rt, Point p, double now) {
  // A press the autoscroll takes skips the press handling and the link lookup, but its position is
  // still recorded, since host_cursor reads it.
  if (autoscroll_takes_press(rt.autoscroll, {PointerButton::Primary, 0})) {
    rt.pointer.state.position = p;
    return;
  }
  handle_pointer_press(pointer_press_records_of(pointer_route_records(rt)),
                       PointerPress{p, now, rt.keyboard.modifiers.shift != 0, false});
  rt.pointer.state.pressed_link = link_pressed_at(links_records(rt), p);
}

void host_pointer_release(Runtime& rt, Point p, double now) {
  if (autoscroll_takes_release(rt.autoscroll, {PointerButton::Primary, 0})) {
    rt.pointer.state.position = p;
    return;
  }
  // The link is looked up before the release is handled, while the press state it is compared with
  // still stands. Its event is queued last, so it follows any input the release handling queues.
  std::optional<input::Link> link = link_released(links_records(rt), rt.pointer.state, p);
  const PointerRouteCx route = pointer_route_records(rt);
  handle_primary_release(pointer_records_of(route), drag_out_records_of(route, nullptr), p, now);
  rt.pointer.state.pressed_link.reset();
  if (link) queue_input_event(rt.input.input_queue, std::move(*link));
}

void host_pointer_left(Runtime& rt, double /*now*/) {
  pointer_left(hover_records(rt));
}

void cancel_pointer_interaction(Runtime& rt, double /*now*/) {
  autoscroll_cancel(rt.autoscroll);
  cancel_pointer_press(pointer_records_of(pointer_route_records(rt)));
  // A held secondary press is not dropped but kept and marked hand_off; a press of another button
  // is cleared.
  if (rt.pointer.button_press && rt.pointer.button_press->button == PointerButton::Secondary) {
    rt.pointer.button_press->hand_off = true;
  } else {
    rt.pointer.button_press.reset();
  }
}

void host_touch(Runtime& rt, std::uint64_t contact, TouchPhase phase, Point p, double now) {
  handle_touch(pointer_route_records(rt), contact, phase, p, now, rt.keyboard.modifiers.shift != 0);
}

bool host_follows_touch(const Runtime& rt) {
  return rt.pointer.touch_track.state != TouchTrack::State::Idle;
}

CursorRequest host_cursor(const Runtime& rt) {
  // The cases below go by precedence: a running autoscroll, then a link, then cursor_for_pointer.
  // The autoscroll's window test leaves out the far edges: in a window 800 wide, x = 0 is inside
  // and x = 800 is not. With no known position the first two cases are skipped.
  const std::optional<Point> at = rt.pointer.state.position;
  // While the autoscroll runs its picture shows over whatever lies under
  // the pointer.
  if (const auto* running = std::get_if<anchor_autoscroll::Active>(&rt.autoscroll.state))
    if (at && at->x >= 0 && at->y >= 0 && at->x < rt.metrics.logical_width &&
        at->y < rt.metrics.logical_height)
      return autoscroll_cursor(*running);
  if (at && link_under(links_records(rt), *at)) return CursorKind::Pointer;
  return cursor_for_pointer(hit_records(rt), rt.pointer.state,
                            Point{rt.metrics.logical_width, rt.metrics.logical_height});
}

}  // namespace tarn
