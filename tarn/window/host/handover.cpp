/*
 * Turns the window's frame mode and a caller-supplied instant into decisions: when to start the
 * GPU, adopt it, nudge it, give it up or pause for input. Nothing here reads a clock or touches a
 * window; state changes stay within the records passed in, and the host carries out the steps
 * returned. The watchdog and the wake calculation use the same limits, so a change to a deadline
 * in one must be matched in the other or the loop wakes at the wrong time.
 */
#include "tarn/window/host/handover.h"

#include <fmt/core.h>

#include "tarn/window/host/gpu_window.h"

namespace tarn {

bool gpu_presents(const FrameMode& mode) {
  return std::holds_alternative<frame_mode::Composed>(mode) ||
         std::holds_alternative<frame_mode::Retired>(mode) ||
         std::holds_alternative<frame_mode::Gpu>(mode);
}

void retire_composition(FrameMode& mode) {
  if (std::holds_alternative<frame_mode::Composed>(mode)) mode = frame_mode::Retired{};
}

GpuStart start_after_failure(std::uint8_t attempt, Instant now) {
  // The attempt that just failed is kept in Idle, and the next start adds one to it. Failures of
  // attempts 1 and 2 each wait 30 s; failure of attempt 3 meets the limit and ends in GaveUp.
  if (attempt >= kGpuStartAttempts) return gpu_start::GaveUp{};
  return gpu_start::Idle{now + kGpuRetryDelay, attempt};
}

std::string handover_failure_line(std::uint8_t attempt, const std::string& reason) {
  return fmt::format("tarn: the window stays on the CPU renderer for now (try {} of {}): {}\n",
                     attempt, kGpuStartAttempts, reason);
}

bool gpu_retry_due(const FrameMode& mode, Instant now, bool cpu_only, bool first_frame_finished) {
  if (cpu_only || !first_frame_finished) return false;
  const auto* boot = std::get_if<frame_mode::CpuBoot>(&mode);
  if (boot == nullptr) return false;
  const auto* idle = std::get_if<gpu_start::Idle>(&boot->start);
  // An Idle without a retry instant has had no failed start, so it is due at once.
  return idle != nullptr && (!idle->retry_at || *idle->retry_at <= now);
}

Adoption adoption_now(gpu_start::Running& running, bool ready, Instant now) {
  if (!ready || !running.in_motion || running.for_video) return Adoption::Take;
  // The first ready instant is kept through later calls, so continued motion can't push adoption
  // back. Found ready at 10.0 s, the GPU is deferred at 10.4 s and taken at 11.0 s.
  if (!running.first_ready) running.first_ready = now;
  return now < *running.first_ready + kAdoptionDeferral ? Adoption::Deferred : Adoption::Take;
}

namespace {

WatchdogStep starting_turn(gpu_start::Running& running, Instant now) {
  WatchdogStep step;
  // This is the same bound at which adoption_now stops deferring, so the adoption asked for here
  // isn't put off again.
  if (running.first_ready && now >= *running.first_ready + kAdoptionDeferral) {
    step.adopt = true;
    return step;
  }
  if (!running.raised && now >= running.started + kRaiseAfter) {
    running.raised = true;
    step.raise = true;
  }
  step.slow = now >= running.started + kSlowAfter;
  return step;
}

WatchdogStep handing_over_turn(HandOver& hand_over, Instant now) {
  WatchdogStep step;
  step.attempt = hand_over.attempt;
  if (hand_over.pending) {
    // A submitted frame is timed from its own submission, not from the start of the phase, so a
    // frame submitted late still gets its full 5 s.
    if (now >= hand_over.pending->submitted + kHandOverLimit) {
      step.failure =
          fmt::format("the GPU didn't finish the hand-over frame in {} s", kHandOverLimit.count());
    }
    return step;
  }
  if (now >= hand_over.phase_start + kHandOverLimit) {
    step.failure =
        fmt::format("no frame could be drawn by both renderers in {} s", kHandOverLimit.count());
    return step;
  }
  // Nudges are spaced from the last one, or from the phase start before the first: with a phase
  // starting at 0 ms, the first is due at 100 ms.
  if (now >= hand_over.nudged_at.value_or(hand_over.phase_start) + kNudgeInterval) {
    hand_over.nudged_at = now;
    step.nudge = true;
  }
  return step;
}

}  // namespace

WatchdogStep watchdog_turn(FrameMode& mode, Instant now, bool first_frame_finished) {
  if (auto* handing = std::get_if<frame_mode::HandingOver>(&mode))
    return handing_over_turn(handing->hand_over, now);
  auto* boot = std::get_if<frame_mode::CpuBoot>(&mode);
  if (boot == nullptr) return {};
  if (auto* running = std::get_if<gpu_start::Running>(&boot->start))
    return starting_turn(*running, now);
  WatchdogStep step;
  if (const auto* idle = std::get_if<gpu_start::Idle>(&boot->start)) {
    step.retry = idle->retry_at && *idle->retry_at <= now && first_frame_finished;
  }
  return step;
}

RendererWake renderer_wake(const FrameMode& mode, bool input_queued, Instant now) {
  if (const auto* handing = std::get_if<frame_mode::HandingOver>(&mode)) {
    const HandOver& hand_over = handing->hand_over;
    if (hand_over.pending)
      return {hand_over.pending->submitted + kHandOverLimit, !input_queued};
    return {hand_over.nudged_at.value_or(hand_over.phase_start) + kNudgeInterval, false};
  }
  const auto* boot = std::get_if<frame_mode::CpuBoot>(&mode);
  if (boot == nullptr) return {};
  if (const auto* idle = std::get_if<gpu_start::Idle>(&boot->start)) {
    if (idle->retry_at && *idle->retry_at > now) return {idle->retry_at, false};
    return {};
  }
  const auto* running = std::get_if<gpu_start::Running>(&boot->start);
  if (running == nullptr) return {};
  if (running->first_ready) return {*running->first_ready + kAdoptionDeferral, false};
  if (!running->raised) return {running->started + kRaiseAfter, false};
  const Instant slow = running->started + kSlowAfter;
  if (slow > now) return {slow, false};
  return {};
}

HandOverGate hand_over_gate(HandOver& hand_over, bool input_queued, Instant now,
                            bool& newly_paused) {
  newly_paused = false;
  if (!input_queued) return hand_over.pending ? HandOverGate::Wait : HandOverGate::Run;
  // Read before the flag is set below, so the caller learns of the change from running to paused
  // once, however many turns the input lasts.
  newly_paused = !hand_over.paused;
  hand_over.pending.reset();
  hand_over.readback.reset();
  hand_over.paused = true;
  // Moving the phase start along while input is queued keeps the time spent answering it out of
  // the 5 s hand-over limit.
  hand_over.phase_start = now;
  return HandOverGate::Paused;
}

void resume_hand_over(HandOver& hand_over, bool input_queued, bool in_motion, Instant now) {
  if (!hand_over.paused || input_queued || (in_motion && !hand_over.for_video)) return;
  hand_over.paused = false;
  hand_over.phase_start = now;
}

}  // namespace tarn
