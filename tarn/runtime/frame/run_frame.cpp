#include "tarn/runtime/runtime.h"

namespace tarn {

// The frame step in its least form: a clock of its own (no anchor) moves by
// the frame's time, due timers run, and the motion scene steps to the new
// clock.
bool Runtime::run_frame(AppHooks& hooks, double catch_up, double step) {
  if (!clock_anchor) clock += catch_up + step;
  const bool timers = step_timers(hooks);
  scene.advance_time(clock);
  const bool animating = scene.step().animating;
  return timers || animating;
}

}  // namespace tarn
