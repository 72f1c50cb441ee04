#include <unordered_map>

#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

// A CPU frame keeps no GPU layers, so nothing comes due after it; the
// next hide still gives back the pictures it drew.
void AppHost::note_frame_drawn() {
  if (window_) window_->pacing.trim_deadline.state = TrimDeadline::State::Spent;
}

void AppHost::trim_gpu_memory(TrimKind kind, Instant now) {
  if (!window_ || !take_trim(window_->pacing.trim_deadline, kind, now)) return;
  // What the last frames did not use goes: texts, the shaped texts only
  // the runtime still holds, and pictures.
  run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) {
    rt.texts.text->trim_idle_caches();
    for (auto& cache : rt.texts.text_caches)
      std::erase_if(cache, [](const auto& entry) { return entry.second.strong_count() == 1; });
  });
  images_.trim();
}

void AppHost::set_view_flags(wsys::EventLoop& loop, std::uint8_t flag, bool set) {
  if (!window_) return;
  const bool was_hidden = shown() && view_flags_ != 0;
  if (shown()) {
    std::uint8_t flags = set ? view_flags_ | flag : view_flags_ & ~flag;
    // A covering a skipped frame found ends with any other change.
    if (flag != kCoveredBySkip) flags &= ~kCoveredBySkip;
    view_flags_ = flags;
  }
  window_->pacing.retry.deadline.reset();
  if (shown() && view_flags_ != 0) {
    frame_pending_ = true;
    run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) {
      rt.run_host_hook(app, false);
      rt.hold_or_schedule_timers(false);
    });
    trim_gpu_memory(TrimKind::Now, loop.now());
    return;
  }
  window_->pacing.hidden_refresh = {};
  const bool visible = shown() && view_flags_ == 0 && !loop.is_minimized(window_->id);
  run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks& app) { rt.run_host_hook(app, visible); });
  (void)sync_caption(loop);
  if (was_hidden || runtime_view().host_needs_frame()) request_window_redraw(loop);
}

// The window system cannot tell this build whether a window is covered:
// the check finds it uncovered and only ever clears the flag.
void AppHost::check_occlusion(wsys::EventLoop& loop) {
  if (!window_) return;
  OcclusionTimer& timer = window_->pacing.occlusion_timer;
  const OcclusionTimer::Step checked = timer.step(OcclusionTimer::Check{loop.now()});
  timer = checked.timer;
  if (!checked.fire) return;
  constexpr bool covered = false;
  timer = timer.step(OcclusionTimer::Note{!covered, runtime_view().host_needs_frame(), loop.now()})
              .timer;
  const bool flagged = (view_flags_ & kCoveredByCheck) != 0;
  if (shown() ? covered != flagged : covered) set_view_flags(loop, kCoveredByCheck, covered);
}

}  // namespace tarn
