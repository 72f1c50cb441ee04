// The loop turn of a window: the timers due at its start, the redraw the
// host asks through its gate, and the frame the redraw runs.
#include <chrono>
#include <variant>

#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/hooks_bracket.h"
#include "tarn/window/host/pacing_timers.h"
#include "tarn/window/host/redraw_gate.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

void AppHost::new_events(wsys::EventLoop& loop, const wsys::StartCause& cause) {
  const Bracket bracket(*this);
  ++counters_.turns;
  const bool deadline_turn = std::holds_alternative<wsys::ResumeTimeReached>(cause) ||
                             std::holds_alternative<wsys::Poll>(cause);
  if (deadline_turn) ++counters_.deadline_turns;
  stats_.count(SurfaceCounter::LoopTurns);
  (void)surface_stats_report(stats_, loop.now());
  start_of_turn_timers(loop, cause);
  if (deadline_turn) timer_turn(loop);
  drain_clipboard(loop);
}

void AppHost::start_of_turn_timers(wsys::EventLoop& loop, const wsys::StartCause&) {
  if (!window_) return;
  cloak_event(loop, {CloakEvent::Tick, loop.now(), false});
  gpu_watchdog(loop);
  if (!window_) return;
  WindowPacing& pacing = window_->pacing;
  if (pacing.delayed_redraw.state == SettleDeadline::State::Armed &&
      pacing.delayed_redraw.deadline <= loop.now()) {
    pacing.delayed_redraw.state = SettleDeadline::State::Fired;
    request_window_redraw(loop);
  }
  first_frame_timer_turn(loop);
  // The pacing deadline of the last frame, or a paint retry, is due.
  if (pacing.retry.deadline && *pacing.retry.deadline <= loop.now()) {
    pacing.retry.deadline.reset();
    if ((view_flags_ & kCoveredBySkip) != 0) set_view_flags(loop, kCoveredBySkip, false);
    if (state_ == host::WindowState::Shown) {
      // The next frame of a window still in motion is asked for as a
      // timer's is: the renderer's cycle may draw it.
      pacing.redraw_asked = true;
      request_window_redraw(loop);
    }
  }
  trim_gpu_memory(loop, TrimKind::WhenDue);
  const std::optional<Instant> occlusion = window_->pacing.occlusion_timer.deadline();
  if (occlusion && *occlusion <= loop.now() && shown() && view_flags_ != 0) check_occlusion(loop);
  if (state_ != host::WindowState::Shown &&
      pacing.hidden_refresh.state == HiddenRefresh::State::Pending &&
      loop.now() >= add_to_instant(pacing.hidden_refresh.at, std::chrono::milliseconds(250))) {
    pacing.hidden_refresh.state = HiddenRefresh::State::Done;
    request_window_redraw(loop);
  }
}

// A first frame that the window waits for to show is asked for every
// 16 ms until the timer's end, when the window shows if the frame was
// ready and the handle says so if not.
void AppHost::first_frame_timer_turn(wsys::EventLoop& loop) {
  FirstFrameTimer& timer = window_->pacing.first_frame;
  const bool stepping = timer.phase == FirstFrameTimer::Phase::Armed ||
                        (timer.phase == FirstFrameTimer::Phase::Finished && timer.step);
  if (!stepping || !timer.step || *timer.step > loop.now()) return;
  if (timer.end > loop.now()) {
    (void)timer.apply(
        {FirstFrameTimer::Event::Step, add_to_instant(loop.now(), std::chrono::milliseconds(16))});
    request_window_redraw(loop);
    return;
  }
  const bool quiet = timer.quiet;
  if (first_frame_expire(timer)) {
    ensure_window(loop, false);
    request_window_redraw(loop);
    publish_shown();
  } else if (!quiet) {
    spec_.handle.set_message("launcher first frame was not ready within two seconds");
  }
}

void AppHost::timer_turn(wsys::EventLoop& loop) {
  const auto due = runtime_view().next_deadline();
  if (!due || *due > loop.now()) return;
  // Without a window that shows, the runtime's timers run without a
  // paint.
  if (!shown()) {
    (void)run_on_runtime(*hooks_, loop_turn_frame_step);
    return;
  }
  WindowPacing& pacing = window_->pacing;
  const FirstFrameTimer& first = pacing.first_frame;
  const bool first_frame_idle = first.phase == FirstFrameTimer::Phase::Idle ||
                                (first.phase == FirstFrameTimer::Phase::Finished && !first.step);
  const bool paced = pacing.retry.deadline && *pacing.retry.deadline > loop.now();
  if (loop.is_minimized(window_->id) || (paced && first_frame_idle)) {
    run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) { (void)rt.host_frame(app); });
    return;
  }
  if (input_ready_overdue(pacing.input_ready, loop.now())) {
    pacing.input_ready = loop.now();
    run_on_runtime(*hooks_, [](Runtime& rt, AppHooks& app) { (void)rt.host_frame(app); });
    return;
  }
  // A window that has presented before lets the runtime say whether the
  // timers need a frame: a poll that changes nothing is served without
  // one, so an idle window sleeps until its next timer.
  if (counters_.frames > 0) {
    const IdleProbe probe = run_on_runtime(*hooks_, idle_probe);
    if (probe == IdleProbe::Idle && !runtime_view().host_needs_frame()) {
      run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) { rt.hold_or_schedule_timers(false); });
      return;
    }
  }
  if (!pacing.input_ready) pacing.input_ready = loop.now();
  pacing.redraw_asked = true;
  request_window_redraw(loop);
}

std::optional<wsys::Instant> AppHost::next_wake(wsys::EventLoop& loop) {
  const Instant now = loop.now();
  const Runtime& runtime = runtime_view();
  const RendererWake renderer =
      window_ ? renderer_wake(window_->mode, !runtime.input.input_queue.empty(), now)
              : RendererWake{};
  return next_wake_of(pacing(), shown(), runtime.next_deadline(), now, renderer);
}

void AppHost::request_window_redraw(wsys::EventLoop& loop) {
  if (!window_) return;
  frame_asked_ = true;
  const RedrawAsk asked = redraw_gate_request(window_->pacing.redraw, loop.now());
  window_->pacing.redraw = asked.gate;
  if (asked.ask) loop.request_redraw(window_->id);
}

void AppHost::run_host_frame(wsys::EventLoop& loop, bool forced) {
  if (window_) {
    window_->pacing.input_ready.reset();
    window_->pacing.redraw = redraw_gate_begin(window_->pacing.redraw);
  }
  host_frame(loop, false, forced);
  if (window_) window_->pacing.redraw = redraw_gate_end(window_->pacing.redraw);
}

void AppHost::host_frame(wsys::EventLoop& loop, bool urgent, bool forced) {
  // Without a native window there is nothing to draw: the runtime's due
  // work still runs.
  if (!window_ || !window_->cpu) {
    run_on_runtime(*hooks_, [](Runtime& runtime, AppHooks& app) { runtime.host_frame(app); });
    return;
  }
  hand_over_to_gpu(loop);
  check_occlusion(loop);
  (void)sync_caption(loop);
  draw_window_frame(loop, urgent, forced);
  service_clipboard();
  // The frame's handlers may have ended the menu or asked for one.
  if (popup_menus(loop, false)) request_window_redraw(loop);
  update_cursor(loop);
  // The frame's hover routing may have moved onto or off a caption button.
  if (sync_caption(loop)) request_window_redraw(loop);
  sync_window_ime(loop);
}

void AppHost::sync_window_ime(wsys::EventLoop& loop) {
  if (!window_) return;
  const Runtime& runtime = runtime_view();
  const std::optional<ImeTarget> target =
      ime_.window_focused
          ? ime_target(runtime.paint.pass.text_input, runtime.metrics.scale_factor)
          : std::nullopt;
  sync_ime(loop, window_->id, ime_, target);
}

void AppHost::draw_window_frame(wsys::EventLoop& loop, bool urgent, bool forced) {
  // A window between two attempts at a new GPU surface stays on the GPU's
  // route; one that gave the GPU up draws on the CPU.
  if (window_ && gpu_presents(window_->mode) && (window_->gpu || window_->replacement.retry_at)) {
    gpu_host_frame(loop, urgent, forced);
  } else {
    (void)host_step(loop, urgent, forced);
  }
}

void AppHost::frame_tick(wsys::EventLoop& loop, wsys::Instant now) {
  if (!window_) return;
  const Bracket bracket(*this);
  const bool drawable = state_ == host::WindowState::Shown && !loop.is_minimized(window_->id);
  const RedrawTickResult tick = redraw_gate_tick(window_->pacing.redraw, now, drawable);
  window_->pacing.redraw = tick.gate;
  switch (tick.action) {
    case RedrawTick::AskSystem:
      loop.request_redraw(window_->id);
      break;
    case RedrawTick::ForceFrame:
      run_host_frame(loop);
      break;
    case RedrawTick::Nothing:
      break;
  }
}

}  // namespace tarn
