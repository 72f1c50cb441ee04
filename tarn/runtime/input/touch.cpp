/*
 * Turns the contact being followed into pointer calls and scroll effects, by way of the state in
 * the pointer's TouchTrack. A start sends a pointer move and a press and leaves the track Pressed,
 * or Dragging when the element takes touches at once. Travel past the slop then picks Dragging or
 * Panning, while a deadline reached first makes it LongPressed. The scroll side hears of the same
 * touch through feed, from TouchStart to TouchEnd. The end sets the track back to Idle, which
 * admits the next contact.
 */
#include "tarn/runtime/input/touch.h"

#include <cmath>
#include <limits>
#include <variant>

#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/input/buttons.h"
#include "tarn/runtime/input/buttons_cx.h"
#include "tarn/runtime/input/pointer.h"
#include "tarn/runtime/input/pointer_route_cx.h"
#include "tarn/runtime/input/scrollable_ancestor.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/input/wheel.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/interaction/touch_track.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/frame_inputs.h"
#include "tarn/runtime/scroll/capture_effects.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

using State = TouchTrack::State;

// A scroll container under the contact with its offset along the axis.
struct Container {
  // The node's id, not its index: the track keeps it between events and container_by_id looks its
  // state up again.
  std::uint64_t node_id = 0;
  double offset = 0.0;
};

std::optional<Container> container_at(const HitCx& hit, const ScrollServices& scroll, Point p,
                                      bool horizontal) {
  const std::optional<std::uint32_t> at =
      scrollable_ancestor(hit, scroll, top_element_at(hit, p), horizontal);
  if (!at) return std::nullopt;
  const std::uint64_t id = hit.tree.nodes[*at].node_id;
  const ScrollState* s = scroll.states.find(id);
  return Container{id, horizontal ? s->x : s->y};
}

// Gives the vertical offset as it stands now, or nothing once the container has no scroll state.
std::optional<Container> container_by_id(const ScrollServices& scroll, std::uint64_t node_id) {
  const ScrollState* s = scroll.states.find(node_id);
  if (s == nullptr) return std::nullopt;
  return Container{node_id, s->y};
}

// The touch machine with what its effects land on: the containers and
// the held press.
template <class Records>
CaptureCx capture_records_of(const Records& r) {
  return CaptureCx{r.scroll.states, r.tree.nodes, r.pointer.touch_arbiter, r.pointer.state};
}

// Every event goes through the touch machine, whose effects land at once.
void feed(const CaptureCx& cx, const TouchEvent& event) {
  (void)apply_capture_effects(cx, cx.machine.step(event));
}

void feed_end(const CaptureCx& cx, std::optional<std::uint64_t> container, float velocity) {
  feed(cx, TouchEnd{container ? 1u : 0u, container.value_or(0), velocity});
}

std::optional<std::uint64_t> start_container(const TouchTrack& track) {
  if (!track.has_container) return std::nullopt;
  return track.container;
}

// The held press's element, when it drags and is not leaving.
const RetainedNode* pressed_node(const HitCx& hit, const PointerInput& pointer) {
  const auto* press = std::get_if<PressRecord>(&pointer.state.press);
  if (press == nullptr) return nullptr;
  // The press keeps a path, so the index is looked up anew in the present tree. Whether the
  // element drags is tested by the callers.
  const std::optional<std::uint32_t> at = find_node_by_path(hit, press->path);
  return at ? &hit.tree.nodes[*at] : nullptr;
}

// Needs both the touch_drag flag and a drag handler; such an element skips the slop and the long
// press.
bool drags_at_once(const HitCx& hit, const PointerInput& pointer) {
  const RetainedNode* node = pressed_node(hit, pointer);
  if (node == nullptr) return false;
  const Handlers& h = node->handler_slots();
  return h.touch_drag != 0 && static_cast<bool>(h.on_drag);
}

// An element that drags takes the finger, unless a system drag would
// carry it off.
bool drags_itself(const HitCx& hit, const PointerInput& pointer) {
  const RetainedNode* node = pressed_node(hit, pointer);
  if (node == nullptr) return false;
  const Handlers& h = node->handler_slots();
  return h.on_drag && !(pointer.drag_out_mode && h.drag_out_source);
}

void touch_started(const PointerRouteCx& in, std::uint64_t contact, Point p, double time,
                   bool shift) {
  TouchTrack& track = in.pointer.touch_track;
  // A second finger is not followed.
  if (track.state != State::Idle) return;
  // Both axes are looked up, since the finger's direction is not known yet; the two containers may
  // be different nodes.
  const std::optional<Container> across = container_at(hit_records_of(in), in.scroll, p, true);
  const std::optional<Container> down = container_at(hit_records_of(in), in.scroll, p, false);
  feed(capture_records_of(in),
       TouchStart{across.has_value(), across ? across->node_id : 0, across ? across->offset : 0.0,
                  down.has_value(), down ? down->node_id : 0, down ? down->offset : 0.0});
  // The move comes first so that the pointer is at p when the press is made.
  handle_pointer_move(pointer_records_of(in), drag_out_records_of(in, nullptr), p, true);
  handle_pointer_press(pointer_press_records_of(in), PointerPress{p, time, shift, true});
  // Clears what the previous touch left, such as its velocity and axis, before the new one fills
  // in its fields.
  track = TouchTrack{};
  if (drags_at_once(hit_records_of(in), in.pointer)) {
    // The scroll side is told at once that the touch is over for it, as the element has the finger
    // from here on.
    feed_end(capture_records_of(in), down ? std::optional(down->node_id) : std::nullopt, 0.0f);
    track.state = State::Dragging;
  } else {
    // The deadline is on the runtime clock, not the event's time, because touch_long_press
    // compares it with that clock. The wake covers a resting finger that sends no more events.
    track.deadline = in.motion.clock + TouchTrack::kLongPressDelay;
    insert_wake_deadline(in.deadlines, track.deadline);
    track.state = State::Pressed;
    track.has_container = down.has_value();
    track.container = down ? down->node_id : 0;
  }
  track.contact = contact;
  track.start = p;
  track.last_time = time;
}

// Past the slop a touch on an element that drags is its drag; any other
// pans the container under the start point, sideways when it moved mostly
// sideways over one that scrolls so, else the vertical one. With nothing
// to pan it drags after all.
void decide(const HitCx& hit, ScrollServices& scroll, PointerInput& pointer, float dx, float dy) {
  TouchTrack& track = pointer.touch_track;
  if (drags_itself(hit, pointer)) {
    track.state = State::Dragging;
    return;
  }
  // Strictly more: a move of 9 by 9 counts as vertical, one of 10 by 9 as sideways.
  const bool sideways = std::abs(dx) > std::abs(dy);
  const std::optional<Container> across =
      sideways ? container_at(hit, scroll, track.start, true) : std::nullopt;
  // The container found at the start, with its offset read again; if its state is gone, there is
  // nothing vertical to pan.
  const std::optional<Container> down =
      track.has_container ? container_by_id(scroll, track.container) : std::nullopt;
  // Read once: GCC 12 at -O2 takes a second read of the optional for one
  // that may be unset.
  const std::uint64_t across_id = across ? across->node_id : 0;
  const CaptureCx capture{scroll.states, hit.tree.nodes, pointer.touch_arbiter, pointer.state};
  feed(capture,
       TouchTargets{sideways, across_id, across ? across->offset : 0.0, down.has_value(),
                    down ? down->node_id : 0, down ? down->offset : 0.0, across.has_value()});
  // Sideways wins when a container was found for it; a sideways move without one falls back to the
  // vertical container.
  if (across) {
    track.state = State::Panning;
    track.horizontal = true;
    track.container = across_id;
  } else if (down) {
    track.state = State::Panning;
    track.horizontal = false;
    track.container = down->node_id;
  } else {
    track.state = State::Dragging;
  }
}

void touch_moved(const PointerRouteCx& in, Point p, double time) {
  TouchTrack& track = in.pointer.touch_track;
  // Measured from the start, not from the last event, so slow travel still adds up to the slop.
  const float dx = p.x - track.start.x;
  const float dy = p.y - track.start.y;
  if (track.state == State::Pressed && std::hypot(dx, dy) > TouchTrack::kSlop)
    decide(hit_records_of(in), in.scroll, in.pointer, dx, dy);
  // Taken after decide, which may just have set the axis; the event that crosses the slop already
  // drags or pans below.
  const float s = track.horizontal ? dx : dy;
  // An event with no time passed keeps the last velocity, which avoids a division by zero. Travel
  // going from 10 to 16 in 0.02 s gives 300 units a second.
  if (time > track.last_time)
    track.velocity = static_cast<float>((s - track.last_coordinate) / (time - track.last_time));
  track.last_coordinate = s;
  track.last_time = time;
  if (track.state == State::Dragging) {
    handle_pointer_move(pointer_records_of(in), drag_out_records_of(in, nullptr), p, true);
  } else if (track.state == State::Panning) {
    // The pan gets the whole travel since the start, not the step since the last event.
    feed(capture_records_of(in), TouchDragMove{track.container, s});
  }
}

// The held press goes without a release: a drag ends where it is, any
// other press is dropped.
void drop_pending_press(const HeldDragCx& cx) {
  if (end_pointer_drag(cx)) return;
  cx.state.press = std::monostate{};
  cx.state.held = false;
}

void touch_ended(const PointerRouteCx& in, Point p, double time, bool cancelled) {
  TouchTrack& track = in.pointer.touch_track;
  // Idle is set before anything else runs, so each return below leaves the track free for the next
  // contact; the old state picks the path.
  const State was = std::exchange(track.state, State::Idle);
  switch (was) {
    case State::Panning: {
      // A finger that rested before it lifted does not fling.
      const bool flings = !cancelled && time - track.last_time < TouchTrack::kFlingWindow;
      feed_end(capture_records_of(in), track.container, flings ? track.velocity : 0.0f);
      break;
    }
    case State::Pressed:
      feed_end(capture_records_of(in), start_container(track), 0.0f);
      break;
    case State::Dragging:
    case State::LongPressed:
    case State::Idle:
      feed_end(capture_records_of(in), std::nullopt, 0.0f);
      break;
  }
  const PointerCx cx = pointer_records_of(in);
  const HoverCx hover = pointer_hover_records_of(cx);
  // touch_long_press has already dropped the primary press and made the secondary one, so the lift
  // just ends the hover.
  if (was == State::LongPressed) return pointer_left(hover);
  if (cancelled) {
    drop_pending_press(held_drag_records_of(cx));
    return pointer_left(hover);
  }
  const DragOutCx drag_out = drag_out_records_of(in, nullptr);
  // The lift may come at a point no move reported, so a drag is brought there before the release.
  // A pan releases at its start point, since touch_moved sent no pointer moves for it.
  if (was == State::Dragging) handle_pointer_move(cx, drag_out, p, true);
  handle_primary_release(cx, drag_out, was == State::Panning ? track.start : p, time);
  pointer_left(hover);
}

}  // namespace

void handle_touch(const PointerRouteCx& in, std::uint64_t contact, TouchPhase phase, Point p,
                  double time, bool shift) {
  // The window system's numbers are not trusted: a contact at no finite
  // point is dropped.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(time)) return;
  // A start is taken before the contact check: its contact is new, and touch_started itself
  // ignores it while another is followed.
  if (phase == TouchPhase::Started) return touch_started(in, contact, p, time, shift);
  const TouchTrack& track = in.pointer.touch_track;
  if (track.state == State::Idle || contact != track.contact) return;
  switch (phase) {
    case TouchPhase::Moved:
      return touch_moved(in, p, time);
    case TouchPhase::Ended:
      return touch_ended(in, p, time, false);
    case TouchPhase::Cancelled:
      return touch_ended(in, p, time, true);
    case TouchPhase::Started:
      break;
  }
}

bool touch_long_press(const PointerRouteCx& in, AutoscrollRecord& autoscroll) {
  TouchTrack& track = in.pointer.touch_track;
  // Travel past the slop or a lift leaves Pressed, so neither can turn into a long press later.
  if (track.state != State::Pressed || !(in.motion.clock >= track.deadline)) return false;
  feed_end(capture_records_of(in), std::nullopt, 0.0f);
  // The primary press goes before the secondary one is made, so that holding does not also click.
  drop_pending_press(held_drag_records_of(pointer_records_of(in)));
  const ButtonsCx buttons{hit_records_of(in), link_records_of(in), in.pointer, autoscroll};
  (void)handle_button_press(buttons, in.scroll, in.focus_state, track.start,
                            PointerButton::Secondary, 0);
  (void)handle_button_release(buttons, in.input.input_queue, track.start, PointerButton::Secondary);
  // A track that became Idle during the calls above stays so. In LongPressed further moves pan and
  // drag nothing, and the lift makes no release.
  if (track.state != State::Idle) track.state = State::LongPressed;
  return true;
}

}  // namespace tarn
