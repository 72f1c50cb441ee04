#include "tarn/runtime/input/wake.h"

#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/paint/frame_inputs.h"

namespace tarn {

void schedule_wake(const PointerInput& pointer, double clock, std::vector<double>& deadlines) {
  const DelayController& hint = pointer.delay_controller;
  // Only a target waiting out its delay changes the hint on its own; a
  // shown one waits for the pointer. A due time already reached had its
  // wake, and asking again would keep the loop awake.
  if (hint.state() != DelayState::Delaying) return;
  const double due = hint.time() + pointer.hover_hint_wait;
  if (due > clock) insert_wake_deadline(deadlines, due);
}

}  // namespace tarn
