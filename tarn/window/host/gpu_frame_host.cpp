// The frame of a window that draws on the GPU: the surface step decides
// whether it is drawn and how, the build runs the runtime's frame (or the
// renderer's cycle stands in), and the frame is drawn and presented.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <variant>

#include "tarn-core/trace.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

namespace {

// The resize expectation lets a frame stand for a settled size: a size was
// announced or settled.
bool resize_settled(const ResizeExpectation& expectation) {
  return expectation.state != ResizeExpectation::State::Open;
}

// A window no resize settled counts as settled once it was hidden.
void settle_hidden_resize(ResizeExpectation& expectation) {
  if (expectation.state == ResizeExpectation::State::Open)
    expectation.state = ResizeExpectation::State::Settled;
}

}  // namespace

namespace {

constexpr std::uint8_t kBlendSwitchesPerFrame = 2;

}  // namespace

void AppHost::gpu_host_frame(wsys::EventLoop& loop, bool urgent, bool forced) {
  FrameRun run;
  run.urgent = urgent;
  run.forced = forced;
  const SurfaceStepOutcome outcome = replace_surface(loop, run);
  if (outcome == SurfaceStepOutcome::Skip) return;
  run.cycle_frame = outcome == SurfaceStepOutcome::Cycle;
  GateContext cx{loop, urgent, forced, run.exposed, std::nullopt};
  AcquireResult acquired = AcquireFailure::Unusable;
  // A failed acquire ends the frame; `quiet` on a cycle frame or a retry,
  // where the runtime's frame is not run again.
  const auto acquire = [&](bool quiet) {
    acquired = acquire_frame(loop, run);
    const auto* failure = std::get_if<AcquireFailure>(&acquired);
    if (failure != nullptr) frame_skipped(loop, *failure, quiet);
    return failure == nullptr;
  };
  HostStepRecord record;
  if (!run.cycle_frame) {
    prepare_full_frame(cx, run);
    if (!blend_agrees() && !switch_blend(run)) {
      frame_skipped(loop, AcquireFailure::Unusable, false);
      return;
    }
    if (!acquire(false)) return;
    record = first_frame_build(cx);
  } else {
    record = cycle_frame_build(cx, run);
    if (!acquire(true)) return;
  }
  host_prepare(cx, record);
  // The frame's handlers may have switched the blend: the texture goes
  // back and the surface switches, twice at most; a third waits for the
  // next frame.
  while (!blend_agrees() && run.blend_switches < kBlendSwitchesPerFrame) {
    acquired = AcquireFailure::Unusable;
    if (!switch_blend(run)) {
      frame_skipped(loop, AcquireFailure::Unusable, true);
      return;
    }
    if (!acquire(true)) return;
  }
  seal_frame_timing(loop);
  if (!window_ || !window_->gpu) return;
  GpuWindow& gpu = *window_->gpu;
  std::optional<WindowFrame> frame;
  run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks&) {
    GpuFrameInput input = gpu_frame_input(rt, images_.pages);
    if (run.cycle) input.changed = *run.cycle;
    frame = present_frame(rt, gpu, input, record, std::get<gpu::Texture>(std::move(acquired)),
                          loop.now());
    if (frame) draw_frame(gpu, input, *frame);
  });
  if (!frame) {
    // Nothing would change on screen.
    frame_pending_ = false;
    notify_frame_observer(FrameEventKind::ShownWithoutPresent, loop.now(), record.start,
                          std::nullopt);
    (void)host_finish(cx, loop.now(), record);
    return;
  }
  const std::optional<Instant> presented = present_swap_chain(cx, run, std::move(*frame));
  if (!presented) {
    frame_skipped(loop, AcquireFailure::Unusable, run.cycle_frame);
    return;
  }
  after_present(cx, *presented, record);
}

void AppHost::prepare_full_frame(GateContext& cx, const FrameRun& run) {
  // The frame is built for the size the application asked for, not the
  // one it had; an urgent copy leaves the request to the next frame.
  if (!run.urgent_copy) apply_size_request(cx.loop);
  if (!window_ || !window_->gpu) return;
  (void)window_->pacing.retry.step(RetryTimer::Clear{});
  observe_refresh_rate(cx.loop);
  const wsys::PhysicalSize client = client_size(cx.loop);
  (void)resize_surface(*window_->gpu, client.width, client.height);
}

bool AppHost::blend_agrees() const {
  return window_ && window_->gpu &&
         blend_matches(*window_->gpu, runtime_view().paint.srgb_colors == SrgbColors::On);
}

bool AppHost::switch_blend(FrameRun& run) {
  ++run.blend_switches;
  if (!window_ || !window_->gpu || !window_->gpu->surface) return false;
  return reconfigure_for_blend(*window_->gpu,
                               runtime_view().paint.srgb_colors == SrgbColors::On);
}

AcquireResult AppHost::acquire_frame(wsys::EventLoop& loop, FrameRun& run) {
  if (!window_ || !window_->gpu || !window_->gpu->surface) return AcquireFailure::Unusable;
  AcquireResult acquired = acquire_window_texture(*window_->gpu, stats_, loop.now());
  if (!std::holds_alternative<gpu::Texture>(acquired) || std::exchange(run.acquired, true))
    return acquired;
  // A window that can be seen and has a texture to show is shown to the
  // runtime, which has painted nothing yet: its frame is built in full.
  const wsys::PhysicalSize client = client_size(loop);
  const bool seen = state_ != host::WindowState::Shown || view_flags_ == 0;
  if (seen && !runtime_view().paint.first_paint_done && client.width > 0 && client.height > 0) {
    run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) { rt.run_host_hook(app, true); });
    frame_pending_ = true;
  }
  return acquired;
}

void AppHost::seal_frame_timing(wsys::EventLoop& loop) {
  if (!window_) return;
  (void)window_->pacing.retry.step(RetryTimer::Reset{});
  sync_window_after_frame(loop);
}

std::optional<WindowFrame> AppHost::present_frame(Runtime& rt, GpuWindow& gpu,
                                                  const GpuFrameInput& input,
                                                  const HostStepRecord& record,
                                                  gpu::Texture texture, Instant now) {
  // A frame that would show what the last present did is not drawn; a
  // picture still being uploaded changes pixels no record says.
  const bool uploads_pending = std::ranges::any_of(
      input.image_pages, [](const image::AtlasPage& page) { return page.dirty.has_value(); });
  if (!uploads_pending && host_frame_unchanged(gpu.present_record, rt, present_surface_config(gpu),
                                               record.in_motion, now))
    return std::nullopt;
  return begin_window_frame(gpu, input, std::move(texture));
}

void AppHost::sync_window_after_frame(wsys::EventLoop& loop) {
  update_cursor(loop);
  sync_window_ime(loop);
  apply_window_state(loop);
}

SurfaceStepOutcome AppHost::replace_surface(wsys::EventLoop& loop, FrameRun& run) {
  if (!window_ || state_ == host::WindowState::Closed) return SurfaceStepOutcome::Skip;
  WindowPacing& pacing = window_->pacing;
  const Instant now = loop.now();
  // X keeps no pixels of an uncomposited window it uncovers: the next
  // frame is full and whole, even where it would show what was presented
  // last, and the window is drawn whatever its flags said.
  run.exposed = loop.take_exposed(window_->id);
  if (run.exposed) {
    window_->needs_check = true;
    if (GpuWindow* gpu = window_->gpu.get()) {
      gpu->damage.has_previous = false;
      gpu->present_record.reset();
    }
  }
  // Drawability: a window that cannot be seen is not drawn, except the
  // one frame its delayed redraw forces.
  const bool minimised = loop.is_minimized(window_->id);
  bool forced_frame = false;
  if (!run.exposed && (state_ != host::WindowState::Shown || view_flags_ != 0 || minimised)) {
    if (minimised || pacing.delayed_redraw.state != SettleDeadline::State::Fired) {
      if (const GpuWindow* gpu = window_->gpu.get())
        drop_video_layers(composition_of(*gpu));
      frame_hidden(loop);
      return SurfaceStepOutcome::Skip;
    }
    forced_frame = true;
    frame_pending_ = true;
  }
  // The retry gate: a surface that failed is not tried before its retry,
  // unless the first frame is still awaited.
  const FirstFrameTimer& first = pacing.first_frame;
  const bool first_frame_steps = first.phase == FirstFrameTimer::Phase::Armed ||
                                 (first.phase == FirstFrameTimer::Phase::Finished && first.step);
  if (!run.urgent && pacing.retry.deadline && *pacing.retry.deadline > now && !first_frame_steps)
    return SurfaceStepOutcome::Skip;
  // Health: no context, a lost device, an unconfigured surface or none
  // asks for a new surface.
  const GpuWindow* held = window_->gpu.get();
  const bool healthy = held != nullptr && held->context && device_usable(*held->context) &&
                       held->surface && held->configured;
  if (!healthy && !replace_gpu_window(loop)) return SurfaceStepOutcome::Skip;
  if (!window_ || !window_->gpu) return SurfaceStepOutcome::Skip;
  GpuWindow& gpu = *window_->gpu;
  // The frame waits while the last one's work is in flight; the end of
  // that work wakes the loop for it.
  pacing.swap_wait_registered =
      poll_swap_chain_wait(gpu, [handle = spec_.handle] { handle.post_wait_signalled(); });
  if (pacing.swap_wait_registered) return SurfaceStepOutcome::Skip;
  if (forced_frame) pacing.delayed_redraw = settle_deadline_touch(pacing.delayed_redraw, {});
  pacing.input_ready.reset();
  ++counters_.steps;
  stats_.count(SurfaceCounter::Redraws);
  run.urgent_copy = run.urgent;
  const Runtime& runtime = runtime_view();
  const bool needs_check = std::exchange(window_->needs_check, false);
  const bool redraw_asked = std::exchange(pacing.redraw_asked, false);
  if (needs_check || !device_usable(*gpu.context) || run.urgent) {
    run.check_cycle = false;
    if (!redraw_asked || run.urgent) return SurfaceStepOutcome::Full;
  } else {
    run.check_cycle = !size_request_ && resize_settled(resize_expectation_);
    if (!redraw_asked) return SurfaceStepOutcome::Full;
  }
  const bool blend_agrees = blend_matches(gpu, runtime.paint.srgb_colors == SrgbColors::On);
  const bool paint_complete = !frame_pending_ && !runtime.host_needs_frame();
  // A window that animates keeps no present record; one present on this
  // surface is what the cycle draws over.
  if (gpu.presents > 0 && paint_complete && !size_request_ && resize_settled(resize_expectation_) &&
      blend_agrees) {
    (void)pacing.retry.step(RetryTimer::Clear{});
    observe_refresh_rate(loop);
    return SurfaceStepOutcome::Cycle;
  }
  return SurfaceStepOutcome::Full;
}

HostStepRecord AppHost::first_frame_build(GateContext& cx) {
  host_pre_layout(cx);
  const bool work = frame_pending_ || runtime_view().host_needs_frame();
  // An exposure alone repaints what the window held.
  if (cx.exposed && !work) return HostStepRecord{cx.loop.now(), 0.0, false};
  return host_layout(cx);
}

HostStepRecord AppHost::cycle_frame_build(GateContext& cx, FrameRun& run) {
  if (run.check_cycle) {
    const Instant now = cx.loop.now();
    run.cycle = run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks&) {
      return frame_stays_live(first_frame_.frame_clock, rt, now);
    });
    // The renderer draws the cycle's records as they now stand; the loop
    // goes on.
    if (run.cycle) return HostStepRecord{now, 0.0, true};
  }
  return first_frame_build(cx);
}

void AppHost::frame_skipped(wsys::EventLoop& loop, AcquireFailure reason, bool quiet) {
  if (!window_) return;
  WindowPacing& pacing = window_->pacing;
  const Instant now = loop.now();
  pacing.input_ready.reset();
  GpuWindow* gpu = window_->gpu.get();
  // Nothing is acquired until the surface is configured again.
  if (reason == AcquireFailure::Unusable && gpu != nullptr) gpu->configured = false;
  if (reason == AcquireFailure::Covered) {
    trace_mark("frame.occluded");
    if (state_ == host::WindowState::Shown) set_view_flags(loop, kCoveredBySkip, true);
    (void)pacing.first_frame.apply({FirstFrameTimer::Event::Hidden, now});
  }
  // Whatever the screen shows now, it is not known to be the last present.
  if (gpu != nullptr) gpu->present_record.reset();
  (void)pacing.retry.step(RetryTimer::Failed{reason, false, now});
  // The runtime still runs its due timers, or its frame, without a draw.
  if (!quiet) run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) { (void)rt.host_frame(app); });
  apply_window_state(loop);
  notify_frame_observer(FrameEventKind::NotDrawn, now, now, std::nullopt);
  surface_stats_record(
      stats_, Pacing{reason == AcquireFailure::Covered ? PacingKind::Idle : PacingKind::Vsync, 0});
  if (reason == AcquireFailure::Covered)
    run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) { rt.run_host_hook(app, false); });
}

void AppHost::frame_hidden(wsys::EventLoop& loop) {
  if (!window_) return;
  WindowPacing& pacing = window_->pacing;
  const Instant now = loop.now();
  pacing.input_ready.reset();
  if (GpuWindow* gpu = window_->gpu.get()) gpu->present_record.reset();
  (void)pacing.first_frame.apply({FirstFrameTimer::Event::Hidden, now});
  settle_hidden_resize(resize_expectation_);
  if (state_ != host::WindowState::Shown) return;
  // A shown window that cannot be seen draws one frame when its delayed
  // redraw fires.
  if (view_flags_ != 0 && !loop.is_minimized(window_->id))
    pacing.delayed_redraw = settle_deadline_touch(pacing.delayed_redraw, now);
  run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) {
    rt.run_host_hook(app, false);
    (void)rt.host_frame(app);
  });
  apply_window_state(loop);
  notify_frame_observer(FrameEventKind::NotDrawn, now, now, std::nullopt);
}

void AppHost::report_surface_failure(wsys::EventLoop& loop, const std::string& message) {
  std::fprintf(stderr, "tarn: %s\n", message.c_str());
  // The application reads it from the window's record.
  spec_.handle.set_message(message);
  if (!window_) return;
  // The window stays, drawn on the CPU from here on: its GPU objects went
  // with the replacement, and the CPU can draw every frame the GPU did.
  settle_hidden_resize(resize_expectation_);
  return_glyph_fills_to_cpu();
  window_->replacement = {};
  frame_pending_ = true;
  request_window_redraw(loop);
}

}  // namespace tarn
