#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <span>
#include <utility>

#include "base/fatal.h"
#include "tarn-core/trace.h"
#include "tarn-media/vblank_timing.h"
#include "tarn/env_settings.h"
#include "tarn/runtime/frame/frame_clock.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tooling/interaction/perf_switch.h"
#include "tarn/runtime/tooling/interaction/tracker.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/frame_log.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

namespace {

std::atomic<bool> occluded_marked{false};

// Whether the frame is the last one for now: nothing moves, nothing waits
// and nothing keeps the frame loop live. The runtime's settle mark is not
// kept by its frame step yet, so the frame presented is judged by what the
// runtime still has to do.
bool frame_settled(const Runtime& runtime, bool in_motion) {
  return !in_motion && !runtime.host_needs_frame() && !runtime.live_reason();
}

// The interaction the frame finished ends at its presentation: without
// this it waited for the next frame, which a window at rest never draws.
void report_presented_interaction(AppHooks& hooks, TraceInstant submitted, TraceInstant presented) {
  if (!tracing_on()) return;
  run_on_runtime(hooks, [&](Runtime& runtime, AppHooks&) {
    if (auto finished =
            frame_timing_report(runtime.interactions, submitted, presented, env::perf_slow_ms()))
      runtime.send_finished_interaction(*std::move(finished));
  });
}

}  // namespace

std::optional<Instant> AppHost::host_step(wsys::EventLoop& loop, bool urgent, bool forced) {
  GateContext cx{loop, urgent, forced, false, std::nullopt};
  Gate gate = host_gate(cx);
  switch (gate.kind) {
    case GateKind::Skip:
      return std::nullopt;
    case GateKind::QuietTimer:
      base::fatal(
          "internal error: entered unreachable code: host returned Gate::QuietTimer without "
          "implementing step_quiet");
    case GateKind::Layout:
      host_pre_layout(cx);
      gate.record = host_layout(cx);
      break;
    case GateKind::Frame:
      break;
  }
  host_prepare(cx, gate.record);
  share_motion_with_gpu_start(gate.record.in_motion);
  const std::optional<CpuDamage> damage = cpu_first_frame(*this, loop);
  if (!damage) return std::nullopt;
  const TraceInstant submitted = std::chrono::steady_clock::now();
  present_cpu_frame(cx, &*damage);
  const TraceInstant presented = std::chrono::steady_clock::now();
  report_presented_interaction(*hooks_, submitted, presented);
  record_trace_frame(cx, presented);
  const Instant timing = gpu_first_frame(cx, gate.record);
  notify_frame_observer(FrameEventKind::ShownWithoutPresent, timing, gate.record.start,
                        gate.record);
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    tick_motion_clock(first_frame_.frame_clock, runtime, timing);
  });
  count_present(loop);
  return host_finish(cx, timing, gate.record);
}

Gate AppHost::host_gate(GateContext& cx) {
  if (!window_ || !window_->cpu || state_ == host::WindowState::Closed) return {};
  wsys::EventLoop& loop = cx.loop;
  cx.exposed = loop.take_exposed(window_->id);
  const Instant now = loop.now();
  bool needs_gpu_frame = false;
  if (!hand_over_gate_allows(cx, needs_gpu_frame)) return {};
  // A window the window system says cannot be seen draws nothing until it
  // shows again, unless a frame is forced; showing again asks for a frame.
  const bool unseen =
      (view_flags_ & (kOccluded | kCoveredByCheck)) != 0 && !cx.forced && !needs_gpu_frame;
  if (!cx.exposed &&
      (state_ != host::WindowState::Shown || loop.is_minimized(window_->id) || unseen)) {
    if (!occluded_marked.exchange(true)) trace_mark("frame.occluded");
    (void)window_->pacing.first_frame.apply({FirstFrameTimer::Event::Hidden, now});
    return {};
  }
  // Paced: the next frame waits for the display's next refresh.
  const auto& paced = window_->pacing.retry.deadline;
  if (!cx.exposed && !cx.forced && !needs_gpu_frame && paced && *paced > now) return {};
  ++counters_.steps;
  stats_.count(SurfaceCounter::Redraws);
  if (std::optional<FirstLayoutAhead> ahead = std::exchange(first_frame_.ahead, std::nullopt);
      ahead && laid_out_as_made(*ahead, loop)) {
    return {GateKind::Frame, ahead->record};
  }
  const bool work = frame_pending_ || runtime_view().host_needs_frame();
  // An exposure alone repaints what the window held; a hand-over frame
  // draws the records of the last one.
  if ((cx.exposed || needs_gpu_frame) && !work)
    return {GateKind::Frame, HostStepRecord{now, 0.0, false}};
  return {GateKind::Layout, {}};
}

bool AppHost::laid_out_as_made(const FirstLayoutAhead& ahead, wsys::EventLoop& loop) {
  const wsys::NewWindowMetrics made{client_size(loop), loop.scale_factor(window_->id)};
  // Input that the first frame queued itself waits for the next frame, as
  // it would have after a first frame laid out now.
  const Runtime& rt = runtime_view();
  return made == ahead.expected && rt.commit.dirty == 0 && rt.commit.relayout == 0 &&
         !rt.pending.holds_pending_lists();
}

void AppHost::host_pre_layout(GateContext& cx) {
  const wsys::PhysicalSize client = client_size(cx.loop);
  if (client.width != 0 && client.height != 0 && !(client == window_->size)) {
    resized(cx.loop, client);
  }
}

HostStepRecord AppHost::host_layout(GateContext& cx) {
  const bool timer_asked = std::exchange(window_->pacing.redraw_asked, false);
  const bool asked = std::exchange(frame_asked_, false);
  if (resize_frame_ == ResizeFrame::Due) resize_frame_ = ResizeFrame::Drawn;
  const FirstFrameTimer& first = window_->pacing.first_frame;
  const bool first_steps = first.phase != FirstFrameTimer::Phase::Finished || first.step;
  log_host_frame(runtime_view(),
                 {cx.exposed, frame_pending_, timer_asked, asked, first_steps, cx.loop.now()});
  return first_frame_layout(*this, cx.loop);
}

void AppHost::host_prepare(GateContext& cx, const HostStepRecord& record) {
  cx.step_start = record.start;
  if (first_frame_.placements == 0) probe_monitor_refresh(*this, cx.loop, false);
}

void AppHost::present_cpu_frame(GateContext& cx, const CpuDamage* damage) {
  if (damage == nullptr || !window_ || state_ == host::WindowState::Closed) return;
  wsys::EventLoop& loop = cx.loop;
  const wsys::PhysicalSize client = client_size(loop);
  CpuFrame& frame = *window_->cpu;
  const auto copy_whole = [&] {
    const CpuCopy copy = copy_cpu_frame_to_window(*frame.bitmap, client, nullptr);
    log_copy(copy);
    if (copy.outcome != CopyOutcome::Copied) return;
    frame.copy_state = CopyState::Whole;
    frame.copied_size = client;
    if (!first_copy_done_ && first_frame_presented.load() == 0) first_frame_presented.store(1);
    trace_mark("frame.first.copied");
    first_copy_done_ = true;
    (void)window_->pacing.first_frame.apply({FirstFrameTimer::Event::Presented, loop.now()});
    first_frame_after_present(*this, loop);
  };
  if (frame.bitmap) {
    if (frame.copy_state == CopyState::Whole) {
      const bool whole = cx.exposed || !(client == frame.copied_size);
      const std::span<const PixelBounds> rects(*damage);
      const CpuCopy copy =
          copy_cpu_frame_to_window(*frame.bitmap, client, whole ? nullptr : &rects);
      log_copy(copy);
      // A copy that did not reach the window leaves it stale: the next
      // frame copies whole.
      if (copy.outcome == CopyOutcome::Failed) frame.copy_state = CopyState::WaitsWhole;
    } else {
      frame.copy_state = CopyState::WaitsWhole;
    }
    frame.copied_size = client;
  }
  const ShowPending was = std::exchange(frame.show_pending, ShowPending::Shown);
  if (was != ShowPending::Shown) {
    if (!window_->pacing.cloak.deadline) {
      cloak_event(loop, {CloakEvent::Cloak, add_to_instant(loop.now(), std::chrono::seconds(1)),
                         was == ShowPending::Activate});
      trace_mark("window.cloaked");
    }
    map_window(loop);
    trace_mark("window.visible");
    if (frame.copy_state == CopyState::WaitsWhole && frame.bitmap) copy_whole();
    cloak_event(loop, {CloakEvent::FramePresented, loop.now(), false});
    trace_mark("window.shown");
  } else if (window_->mapped && frame.copy_state == CopyState::WaitsWhole && frame.bitmap) {
    copy_whole();
  }
  // X11 reports no vertical blanks: video aims at the grid of presents.
  hand_vblank_timing(first_frame_.refresh_rate.value_or(0.0), std::chrono::steady_clock::now());
}

std::optional<Instant> AppHost::present_swap_chain(GateContext& cx, const FrameRun& run,
                                                   WindowFrame frame) {
  wsys::EventLoop& loop = cx.loop;
  if (!window_ || state_ == host::WindowState::Closed || !window_->gpu) return std::nullopt;
  // X drops what is drawn into an unmapped window: the window is mapped
  // before its first present, not after.
  CpuFrame& shown = *window_->cpu;
  const ShowPending was = std::exchange(shown.show_pending, ShowPending::Shown);
  if (was != ShowPending::Shown) {
    map_window(loop);
    trace_mark("window.visible");
  }
  if (!submit_and_present(*window_->gpu, std::move(frame))) return std::nullopt;
  // A frame reached the screen: the surface's replacements start again.
  window_->replacement = {};
  if (run.cycle_frame) ++counters_.cycle_frames;
  if (run.cycle) ++counters_.renderer_alone_frames;
  if (was != ShowPending::Shown) {
    cloak_event(loop, {CloakEvent::FramePresented, loop.now(), false});
    trace_mark("window.shown");
  }
  if (!first_copy_done_ && first_frame_presented.load() == 0) first_frame_presented.store(1);
  if (!first_copy_done_) trace_mark("frame.first.gpu_done");
  first_copy_done_ = true;
  (void)window_->pacing.first_frame.apply({FirstFrameTimer::Event::Presented, loop.now()});
  first_frame_after_present(*this, loop);
  return loop.now();
}

void AppHost::after_present(GateContext& cx, Instant presented, const HostStepRecord& record) {
  wsys::EventLoop& loop = cx.loop;
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    tick_motion_clock(first_frame_.frame_clock, runtime, presented);
  });
  const TraceInstant at = std::chrono::steady_clock::now();
  report_presented_interaction(*hooks_, at, at);
  record_trace_frame(cx, at);
  count_present(loop);
  notify_frame_observer(FrameEventKind::Presented, presented, record.start, record);
  if (!window_ || !window_->gpu) return;
  GpuWindow& gpu = *window_->gpu;
  run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks&) {
    (void)host_present_allowed(gpu.present_record, rt, present_surface_config(gpu),
                               record.in_motion, loop.now(), true, false);
  });
  frame_pending_ = false;
  (void)host_finish(cx, presented, record);
}

bool AppHost::replace_gpu_window(wsys::EventLoop& loop) {
  if (!window_) return false;
  SurfaceReplacement& replacement = window_->replacement;
  const Instant began = loop.now();
  const ReplacementStep step = begin_replacement(replacement, began);
  if (std::holds_alternative<replacement::Wait>(step)) return false;
  retire_composition(window_->mode);
  // The old swap chain and device go before a new surface is made on the
  // same window, its videos' layers first.
  if (const GpuWindow* gpu = window_->gpu.get()) drop_video_layers(composition_of(*gpu));
  window_->gpu.reset();
  std::optional<std::string> gave_up;
  if (const auto* give_up = std::get_if<replacement::GiveUp>(&step)) {
    gave_up = give_up->message;
  } else if (auto made = make_gpu_window(loop, window_->id, gpu_window_size(), true)) {
    window_->gpu = std::move(*made);
    // The new renderer holds none of the atlases' pages yet.
    forget_gpu_uploads();
    (void)window_->pacing.retry.step(RetryTimer::Clear{});
    request_window_redraw(loop);
    return true;
  } else {
    ReplacementFailure failure = replacement_failed(replacement, made.error(), began);
    if (failure.retry) {
      std::fputs(failure.text.c_str(), stderr);
      (void)window_->pacing.retry.step(RetryTimer::At{*replacement.retry_at});
      return false;
    }
    gave_up = std::move(failure.text);
  }
  report_surface_failure(loop, *gave_up);
  return false;
}

void AppHost::notify_frame_observer(FrameEventKind kind, Instant a, Instant b,
                                    std::optional<HostStepRecord> timing) {
  if (!spec_.frame_observer) return;
  FrameReport report;
  report.refresh_hz = observed_refresh_hz_;
  if (timing) {
    report.build_ms = timing->layout_ms;
    const double since_start = std::chrono::duration<double, std::milli>(a - timing->start).count();
    report.latency_ms = std::max(since_start - timing->layout_ms, 0.0);
    report.frame_time = timing->start;
  }
  report.a = a;
  report.b = b;
  report.label = spec_.label;
  report.sequence = observed_frames_++;
  report.kind = kind;
  spec_.frame_observer(report);
}

void AppHost::observe_refresh_rate(wsys::EventLoop& loop) {
  if (!spec_.frame_observer || !window_) return;
  const std::optional<wsys::Monitor> monitor = loop.window_monitor(window_->id);
  observed_refresh_hz_ = monitor ? wsys::refresh_hz(*monitor) : std::nullopt;
}

void AppHost::count_present(wsys::EventLoop& loop) {
  ++counters_.frames;
  stats_.count(SurfaceCounter::Presents);
  (void)surface_stats_report(stats_, loop.now());
}

std::optional<Instant> AppHost::host_finish(GateContext& cx, Instant timing,
                                            const HostStepRecord& record) {
  if (!window_ || state_ == host::WindowState::Closed) return timing;
  note_frame_drawn(record.start);
  apply_window_state(cx.loop);
  if (!window_ || state_ == host::WindowState::Closed) return timing;
  // Timers the frame's handlers asked for start now; the loop wakes for
  // them.
  run_on_runtime(*hooks_,
                 [](Runtime& runtime, AppHooks&) { runtime.hold_or_schedule_timers(false); });
  const bool settled = frame_settled(runtime_view(), record.in_motion);
  if (settled) {
    // A frame forced or exposed before the pacing deadline of the last one
    // leaves nothing for that deadline to draw.
    (void)window_->pacing.retry.step(RetryTimer::Clear{});
    surface_stats_record(stats_, Pacing{PacingKind::Idle, 0});
  } else {
    window_->pacing.retry.deadline =
        next_vblank_instant(cx.loop.now(), cx.loop.window_monitor(window_->id));
    surface_stats_record(stats_, Pacing{PacingKind::Vsync, 0});
  }
  return timing;
}

}  // namespace tarn
