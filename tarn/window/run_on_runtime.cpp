#include "tarn/window/run_on_runtime.h"

#include "tarn/runtime/runtime.h"

namespace tarn {

bool loop_turn_frame_step(Runtime& runtime, AppHooks& app) {
  return runtime.host_frame(app);
}

bool frame_if_needed(Runtime& runtime, AppHooks& app) {
  // Input queued before the first commit would be thrown away, and a
  // runtime without work has nothing to show.
  if (runtime.commit.count == 0 || !runtime.host_needs_frame()) return false;
  runtime.commit.dirty = 1;
  runtime.run_frame(app, 0.0, 0.0);
  return true;
}

IdleProbe idle_probe(Runtime& runtime, AppHooks& app) {
  if (runtime.frame_state.settle_deadline || runtime.motion.animating != 0) {
    return IdleProbe::KeepGoing;
  }
  if (runtime.live_reason()) return IdleProbe::KeepGoing;
  // Requests with a zero delay are due at once: firing takes them in.
  const std::size_t waiting = runtime.timers.deadlines.size() + runtime.pending.timers.size();
  const bool needs = runtime.fire_due_timers(app);
  // A fired timer is served by the tick, whose answer says whether a frame
  // is due; without a tick, or for a list's retry, only a frame serves it.
  const bool fired = runtime.timers.deadlines.size() < waiting;
  const auto& retry = runtime.frame_state.list_retry.wake_up;
  const bool list_retry = retry && retry->deadline <= runtime.motion.clock;
  const bool served = app.wants_tick() && !list_retry;
  if (needs || (fired && !served) || runtime.pending.window_frame) return IdleProbe::FrameDue;
  const auto& filling = runtime.paint.list_fill_deadline;
  if (filling && runtime.now() >= *filling) return IdleProbe::FrameDue;
  return IdleProbe::Idle;
}

}  // namespace tarn
