// The end of a window's first frame: its timer finished at an end of
// turn, then the readiness report and the background GPU start.
#include <utility>
#include <variant>

#include "tarn-core/first_frame_signal.h"
#include "tarn/env_settings.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tooling/readiness_file.h"
#include "tarn/window/host/app_host.h"

namespace tarn {

void AppHost::finish_first_frame(wsys::EventLoop& loop) {
  FirstFrameTimer& timer = window_->pacing.first_frame;
  // The first end of turn after a whole copy finishes the timer, also for
  // a window that never skipped a frame.
  if (!std::exchange(first_copy_done_, false)) {
    if (timer.phase != FirstFrameTimer::Phase::Finished || (timer.quiet && !timer.ready)) {
      if (timer.hidden_mark) {
        if (const auto* at = std::get_if<Instant>(&*timer.hidden_mark); at && *at <= loop.now()) {
          if (first_frame_take_hidden(timer)) post_first_frame_stage_ = 1;
        }
      }
    }
    return;
  }
  const bool ready = first_frame_finish(timer);
  spec_.handle.set_message(std::nullopt);
  (void)timer.apply({FirstFrameTimer::Event::Quiet});
  (void)first_frame_take_hidden(timer);
  post_first_frame_stage_ = 1;
  if (ready) {
    const bool pending = runtime_view().host_needs_frame();
    window_->pacing.hidden_refresh = {};
    if (first_frame_ready_check(timer, pending, shown(), loop.now())) {
      if (shown() && pending) request_window_redraw(loop);
      ensure_window(loop, false);
    } else {
      request_window_redraw(loop);
    }
  }
  publish_shown();
}

bool AppHost::post_first_frame_work(wsys::EventLoop& loop) {
  const bool gpu_due = gpu_start_due(loop);
  if (post_first_frame_stage_ == 0 && !gpu_due) return false;
  if (loop.input_pending()) return true;
  if (post_first_frame_stage_ == 1) {
    post_first_frame_stage_ = 2;
    if (spec_.on_ready) spec_.on_ready(spec_.handle, *spec_.label);
    write_readiness_file();
    // The start's background work waits for the window to be ready: the
    // libraries it loads hold the dynamic loader's lock, which the window's
    // own last steps of its start take.
    signal_first_frame_shown();
    return post_first_frame_stage_ != 0 || gpu_due;
  }
  // Drop targets and session notifications come with their own steps.
  if (post_first_frame_stage_ == 2) {
    post_first_frame_stage_ = 0;
    return gpu_due;
  }
  start_gpu(loop, true);
  return gpu_start_due(loop);
}

// A see-through window needs a 32-bit visual, which SDL's windows lack: it
// stays with the CPU.
bool AppHost::gpu_start_due(wsys::EventLoop& loop) const {
  return window_ && !spec_.transparent &&
         gpu_retry_due(window_->mode, loop.now(), env::cpu_first_only(), first_frame_finished());
}

}  // namespace tarn
