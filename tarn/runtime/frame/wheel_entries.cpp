#include "tarn/runtime/frame/wheel_entries.h"

#include <utility>

#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/buttons.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/wheel.h"
#include "tarn/runtime/input/wheel_delivery.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/offsets_step.h"

namespace tarn {

void host_wheel_notches(Runtime& rt, Point p, WheelNotches notches, double now) {
  WheelRecord record{.x = p.x,
                     .y = p.y,
                     .shift = notches.shift,
                     .ctrl = notches.ctrl,
                     .delta_kind = WheelRecord::DeltaKind::Lines,
                     .notched = true};
  record.dx = notches.dx * wheel_step_points(record, true);
  record.dy = notches.dy * wheel_step_points(record, false);
  // Shift turns a vertical wheel sideways once its notches are points, so
  // a notch moves across as far as it would have moved down.
  if (notches.shift && notches.dx == 0.0f) std::swap(record.dx, record.dy);
  // Ctrl+wheel magnifies what takes a magnify gesture, and stays a wheel
  // step elsewhere.
  if (notches.ctrl && wheel_as_magnify(hit_records_of(rt), rt.input.input_queue, p, record.dy))
    return;
  handle_wheel(wheel_records(rt), record, now);
}

void host_button_press(Runtime& rt, Point p, PointerButton button, std::uint16_t button_id,
                       double now) {
  if (button == PointerButton::Primary) {
    host_pointer_press(rt, p, now);
  } else {
    handle_button_press(buttons_records(rt), rt.scroll, rt.focus_state, p, button, button_id);
  }
}

void host_button_release(Runtime& rt, Point p, PointerButton button, double now) {
  if (button == PointerButton::Primary) {
    host_pointer_release(rt, p, now);
  } else {
    const bool hand_off = rt.pointer.button_press && rt.pointer.button_press->hand_off;
    handle_button_release(buttons_records(rt), rt.input.input_queue, p, button);
    if (hand_off) cancel_pointer_interaction(rt, now);
  }
}

}  // namespace tarn
