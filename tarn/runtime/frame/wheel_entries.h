#pragma once

// The window host's wheel and button entries into the runtime, in logical
// window units, with the host's input time in seconds.

#include <cstdint>

#include "tarn-core/shape.h"
#include "tarn/states/pointer_button.h"

namespace tarn {

class Runtime;

// A wheel step of a notched wheel: whole notches (positive y toward the
// start of the content), turned horizontal while Shift is held; Ctrl turns
// it into a magnify gesture when an element under the point takes one.
struct WheelNotches {
  float dx = 0.0f;
  float dy = 0.0f;
  bool shift = false;
  bool ctrl = false;
};
void host_wheel_notches(Runtime& rt, Point p, WheelNotches notches, double now);

// A button's id tells apart the buttons that are neither primary,
// secondary, middle, back nor forward.
void host_button_press(Runtime& rt, Point p, PointerButton button, std::uint16_t button_id,
                       double now);
void host_button_release(Runtime& rt, Point p, PointerButton button, double now);

}  // namespace tarn
