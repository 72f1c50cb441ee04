/*
 * Runs the show and hide delays of one target as a state machine. step() turns an input into a
 * transition, then lets run_timers complete what is due. The meaning of time_ depends on the
 * state: the start of the wait while Delaying, the deadline while Warm. Time is seen only through
 * the input's now, so a delay elapses no earlier than the next step that reaches run_timers.
 */
#include "tarn/runtime/interaction/delay_controller.h"

namespace tarn {
namespace {

// A delay that ends within this of the step's time counts as ended.
constexpr double kDueTolerance = 0.000001;

}  // namespace

void DelayController::become(DelayState state, double time, std::optional<DelayTarget> target) {
  state_ = state;
  time_ = time;
  target_ = std::move(target);
}

std::vector<DelayOutcome> DelayController::set_target(std::optional<DelayTarget> target, double now,
                                                      double show_delay, double hide_delay) {
  // Evaluated before a transition overwrites state_ and time_; a deadline equal to now still
  // counts as warm.
  const bool warm = state_ == DelayState::Warm && !(time_ < now);
  // With a hide delay, an active controller switches to a new target at once; without one, the new
  // target waits out the show delay.
  if (state_ == DelayState::Active && hide_delay > 0.0) {
    if (target) {
      become(DelayState::Active, now, std::move(target));
    } else {
      become(DelayState::Warm, now + hide_delay, std::nullopt);
    }
    return {DelayOutcome::change()};
  }
  if (state_ == DelayState::Active) {
    if (!target) {
      become(DelayState::Idle, 0.0, std::nullopt);
      return {DelayOutcome::change()};
    }
    become(DelayState::Delaying, now, std::move(target));
    return {DelayOutcome::change(), DelayOutcome::wait(now + show_delay)};
  }
  if (!target) {
    if (warm) {
      // A repeated leave keeps the original deadline instead of extending it.
      target_.reset();
    } else {
      become(DelayState::Idle, 0.0, std::nullopt);
    }
    return {};
  }
  if (warm) {
    become(DelayState::Active, now, std::move(target));
    return {};
  }
  become(DelayState::Delaying, now, std::move(target));
  return {DelayOutcome::wait(now + show_delay)};
}

// Parking leaves target_ in place, and run_timers ignores Parked, so only another input ends it.
std::vector<DelayOutcome> DelayController::park() {
  if (state_ == DelayState::Delaying) {
    state_ = DelayState::Parked;
    return {};
  }
  if (state_ == DelayState::Active) {
    state_ = DelayState::Parked;
    return {DelayOutcome::change()};
  }
  return {};
}

void DelayController::run_timers(double now, double show_delay) {
  if (state_ == DelayState::Warm && time_ < now) {
    become(DelayState::Idle, 0.0, std::nullopt);
  } else if (state_ == DelayState::Delaying && !(now + kDueTolerance < time_ + show_delay)) {
    // A wait begun at 10.0 with a show delay of 0.5 is due at 10.5, and a step at 10.4999995
    // already activates it.
    state_ = DelayState::Active;
    time_ = now;
  }
}

std::vector<DelayOutcome> DelayController::step(const DelayInput& input, double show_delay,
                                                double hide_delay) {
  using Kind = DelayInputKind;
  const double now = input.now;
  std::vector<DelayOutcome> out;
  switch (input.kind) {
    case Kind::Park:
      return park();
    case Kind::Leave:
      // Leaving keeps a parked controller parked, whereas Clear sends it to Idle.
      if (state_ == DelayState::Parked) return {};
      out = set_target(std::nullopt, now, show_delay, hide_delay);
      break;
    case Kind::Clear:
      out = set_target(std::nullopt, now, show_delay, hide_delay);
      break;
    case Kind::Enter:
      if (!holds(input.target)) out = set_target(input.target, now, show_delay, hide_delay);
      break;
    case Kind::Release:
      if (holds(input.target)) {
        out = park();
      } else {
        out = set_target(std::nullopt, now, show_delay, hide_delay);
      }
      break;
    case Kind::Show:
      if (holds(input.target)) break;
      if (state_ == DelayState::Active) out.push_back(DelayOutcome::change());
      become(DelayState::Active, now, input.target);
      break;
    case Kind::ShowNow:
      // Unlike Show, this also activates a held target that is still delaying or parked.
      if (state_ == DelayState::Active && holds(input.target)) break;
      if (state_ == DelayState::Active) out.push_back(DelayOutcome::change());
      become(DelayState::Active, now, input.target);
      break;
  }
  // Coming after the transition, this lets a show delay of zero reach Active within the same step.
  run_timers(now, show_delay);
  return out;
}

}  // namespace tarn
