#include "tarn/runtime/input/touch.h"

#include <cmath>
#include <variant>

#include "tarn/runtime/input/pointer.h"
#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/interaction/touch_track.h"

namespace tarn {
namespace {

using State = TouchTrack::State;

void touch_started(const PointerCx& cx, TouchTrack& track, std::uint64_t contact, Point p,
                   double time) {
  // A second finger is not followed.
  if (track.state != State::Idle) return;
  handle_pointer_move(cx, p, true);
  handle_pointer_press(cx, p, true);
  track = TouchTrack{};
  track.state = State::Pressed;
  track.contact = contact;
  track.start = p;
  track.last_time = time;
}

// Past the slop the touch is a pointer drag: no pan of a container
// follows a finger here.
void touch_moved(const PointerCx& cx, TouchTrack& track, Point p, double time) {
  const float dx = p.x - track.start.x;
  const float dy = p.y - track.start.y;
  if (track.state == State::Pressed && std::hypot(dx, dy) > TouchTrack::kSlop) {
    track.state = State::Dragging;
    track.horizontal = std::abs(dx) > std::abs(dy);
  }
  const float s = track.horizontal ? dx : dy;
  if (time > track.last_time)
    track.velocity = static_cast<float>((s - track.last_coordinate) / (time - track.last_time));
  track.last_coordinate = s;
  track.last_time = time;
  if (track.state == State::Dragging) handle_pointer_move(cx, p, true);
}

// The held press goes without a release: its drag ends where it is and
// nothing is pressed.
void cancel_pointer_interaction(const PointerCx& cx) {
  if (!end_pointer_drag(cx)) {
    cx.state.press = std::monostate{};
    cx.state.held = false;
  }
  pointer_left(cx);
}

void touch_ended(const PointerCx& cx, TouchTrack& track, Point p) {
  const State was = track.state;
  track.state = State::Idle;
  if (was == State::Dragging) handle_pointer_move(cx, p, true);
  handle_primary_release(cx, p);
  pointer_left(cx);
}

}  // namespace

void handle_touch(const PointerCx& cx, TouchTrack& track, std::uint64_t contact, TouchPhase phase,
                  Point p, double time) {
  // The window system's numbers are not trusted: a contact at no finite
  // point is dropped.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(time)) return;
  if (phase == TouchPhase::Started) return touch_started(cx, track, contact, p, time);
  if (track.state == State::Idle || contact != track.contact) return;
  switch (phase) {
    case TouchPhase::Moved:
      return touch_moved(cx, track, p, time);
    case TouchPhase::Ended:
      return touch_ended(cx, track, p);
    case TouchPhase::Cancelled:
      track.state = State::Idle;
      return cancel_pointer_interaction(cx);
    case TouchPhase::Started:
      break;
  }
}

}  // namespace tarn
