#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tooling/rewind_tape.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

namespace {

// How long a trim at once waits for the GPU's frames in flight.
constexpr auto kTrimWait = std::chrono::seconds(1);

// The renderer's part of a trim: its kept layer targets go, and at once
// also the idle staging chunks, once the frames in flight that used them
// are done. The keys of the cache layers it let go.
std::vector<std::uint64_t> trim_renderer(GpuWindow& gpu, TrimKind kind) {
  std::vector<std::uint64_t> evicted;
  gpu.renderer->trim_layer_targets(kind == TrimKind::Now, evicted);
  if (kind != TrimKind::Now) return evicted;
  (void)gpu.context->device.poll(gpu::PollMode::Wait, kTrimWait);
  if (gpu.renderer->upload.belt) gpu.renderer->upload.belt->trim();
  return evicted;
}

}  // namespace

// A CPU frame keeps no GPU layers, so nothing comes due after it; the
// next hide still gives back the pictures it drew.
void AppHost::note_frame_drawn(Instant frame_time) {
  if (!window_) return;
  if (window_->gpu && gpu_presents(window_->mode)) {
    window_->pacing.trim_deadline = {TrimDeadline::State::At,
                                     add_to_instant(frame_time, trim_delay(frame_time))};
  } else {
    window_->pacing.trim_deadline.state = TrimDeadline::State::Spent;
  }
}

void AppHost::trim_gpu_memory(wsys::EventLoop& loop, TrimKind kind) {
  if (!window_ || !take_trim(window_->pacing.trim_deadline, kind, loop.now())) return;
  const std::vector<std::uint64_t> evicted =
      window_->gpu && window_->gpu->renderer ? trim_renderer(*window_->gpu, kind)
                                             : std::vector<std::uint64_t>{};
  // What the last frames did not use goes: texts, the shaped texts only
  // the runtime still holds, and pictures; paint sends the content of a
  // cache layer the renderer no longer keeps.
  run_on_runtime(*hooks_, [&evicted](Runtime& rt, AppHooks&) {
    trim_rewind_tape(rt.rewind_tape);
    rt.texts.text->trim_idle_caches();
    for (auto& cache : rt.texts.text_caches)
      std::erase_if(cache, [](const auto& entry) { return entry.second.strong_count() == 1; });
    for (const std::uint64_t key : evicted) rt.paint.pass.layer_registry.erase(key);
    if (!evicted.empty()) rt.commit.dirty = 1;
  });
  images_.trim();
  if (hooks_->idle_trim() && shown()) request_window_redraw(loop);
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
    trim_gpu_memory(loop, TrimKind::Now);
    return;
  }
  window_->pacing.hidden_refresh = {};
  const bool visible = shown() && view_flags_ == 0 && !loop.is_minimized(window_->id);
  run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks& app) { rt.run_host_hook(app, visible); });
  (void)sync_caption(loop);
  if (was_hidden || runtime_view().host_needs_frame()) request_window_redraw(loop);
}

// A window the host has not mapped yet is not covered: it is waiting for
// its first frame.
void AppHost::check_occlusion(wsys::EventLoop& loop) {
  if (!window_ || !window_->mapped) return;
  OcclusionTimer& timer = window_->pacing.occlusion_timer;
  const OcclusionTimer::Step checked = timer.step(OcclusionTimer::Check{loop.now()});
  timer = checked.timer;
  if (!checked.fire) return;
  const bool covered = loop.is_covered(window_->id);
  timer = timer.step(OcclusionTimer::Note{!covered, runtime_view().host_needs_frame(), loop.now()})
              .timer;
  const bool flagged = (view_flags_ & kCoveredByCheck) != 0;
  if (shown() ? covered != flagged : covered) set_view_flags(loop, kCoveredByCheck, covered);
}

// Told the window shows again, the host drops what its own check found
// too, in one change, so the window draws at once.
void AppHost::occluded(wsys::EventLoop& loop, bool hidden) {
  if (!hidden && (view_flags_ & kCoveredByCheck) != 0) {
    view_flags_ = static_cast<std::uint8_t>((view_flags_ & ~kCoveredByCheck) | kOccluded);
  }
  set_view_flags(loop, kOccluded, hidden);
}

void AppHost::occlusion_event(wsys::EventLoop& loop, const wsys::WindowEvent& event) {
  namespace we = wsys::window_event;
  if (!window_) return;
  OcclusionTimer& timer = window_->pacing.occlusion_timer;
  const bool pointer = std::holds_alternative<we::CursorMoved>(event) ||
                       std::holds_alternative<we::CursorEntered>(event) ||
                       std::holds_alternative<we::MouseWheel>(event) ||
                       std::holds_alternative<we::MouseInput>(event);
  if (pointer) {
    timer = timer.step(OcclusionTimer::Note{true, false, loop.now()}).timer;
    if (shown() && (view_flags_ & kCoveredByCheck) != 0) {
      set_view_flags(loop, kCoveredByCheck, false);
    }
    return;
  }
  const auto* focus = std::get_if<we::Focused>(&event);
  if (std::holds_alternative<we::Resized>(event) || std::holds_alternative<we::Moved>(event) ||
      std::holds_alternative<we::ScaleFactorChanged>(event) || (focus && focus->gained)) {
    timer = timer.step(OcclusionTimer::Stop{}).timer;
  }
}

}  // namespace tarn
