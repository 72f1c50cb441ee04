/*
 * Decides when a covered window is checked again and how long a first frame is waited for, by
 * comparing stored instants with the time the caller passes in. The occlusion steps return a new
 * timer that the caller has to store, while the first-frame timer changes in place and answers 0,
 * 1 or nothing.
 */
#include "tarn/window/host/pacing_timers.h"

#include <algorithm>

#include "tarn/window/host/redraw_gate.h"

namespace tarn {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kOverdue{250};
constexpr milliseconds kHold{250};
constexpr milliseconds kFirstBackOff{250};
constexpr milliseconds kLongestBackOff{1000};
constexpr std::chrono::seconds kFirstFrameLimit{2};

}  // namespace

bool input_ready_overdue(std::optional<Instant> input_ready, Instant now) {
  return input_ready && now >= add_to_instant(*input_ready, kOverdue);
}

OcclusionTimer::Step OcclusionTimer::step(const Check& event) const {
  // A hold at 1000 ms lets checks fire from 1250 ms on. The other states fire at once, even before
  // a scheduled deadline, so a caller that wants to wait compares deadline() first.
  if (state == State::Held) return {*this, event.now >= add_to_instant(at, kHold)};
  return {*this, true};
}

OcclusionTimer::Step OcclusionTimer::step(const Note& event) const {
  if (event.hold) return {OcclusionTimer{State::Held, interval, event.at}, false};
  // Notes that keep arming wait 250, 500, 1000, then 1000 ms again. A hold or an unarmed note
  // leaves Scheduled, so the next wait is back to 250 ms.
  const std::chrono::nanoseconds next =
      state == State::Scheduled ? std::min<std::chrono::nanoseconds>(2 * interval, kLongestBackOff)
                                : std::chrono::nanoseconds(kFirstBackOff);
  if (event.arm) {
    return {OcclusionTimer{State::Scheduled, next, add_to_instant(event.at, next)}, false};
  }
  return {OcclusionTimer{State::Idle, next, {}}, false};
}

OcclusionTimer::Step OcclusionTimer::step(const Stop&) const {
  return {OcclusionTimer{}, false};
}

std::optional<Instant> OcclusionTimer::deadline() const {
  if (state == State::Scheduled) return at;
  return std::nullopt;
}

std::optional<std::uint8_t> FirstFrameTimer::apply(const Input& input) {
  switch (input.event) {
    case Event::Start:
      // A finished timer stays finished but gains a step, which lets later Step events move it and
      // a ready check arm it again.
      if (phase != Phase::Finished) phase = Phase::Armed;
      step = input.at;
      end = add_to_instant(input.at, kFirstFrameLimit);
      return std::nullopt;
    case Event::Step:
      if (phase == Phase::Armed || (phase == Phase::Finished && step)) step = input.at;
      return std::nullopt;
    case Event::ReadyCheck:
      if (input.shown || (phase == Phase::Finished && !input.pending)) return 0;
      ready = true;
      // A step still set means a wait is running: it resumes with its old end. Without one the
      // timer goes through Idle into Start, for a fresh two seconds.
      if (phase == Phase::Finished) phase = step ? Phase::Armed : Phase::Idle;
      if (phase == Phase::Idle) return apply(Input{Event::Start, input.at});
      return std::nullopt;
    case Event::Cancel:
      ready = false;
      if (quiet) {
        phase = Phase::Finished;
        step.reset();
      }
      return std::nullopt;
    case Event::Expire: {
      const bool was_ready = ready;
      // From Idle a later ready check starts a new wait; from Finished it does so only with work
      // pending.
      if (phase != Phase::Finished) phase = quiet ? Phase::Finished : Phase::Idle;
      step.reset();
      ready = false;
      if (was_ready) return 0;
      return std::nullopt;
    }
    case Event::Presented:
      // An armed timer keeps its step here, so it goes on stepping although finished.
      if (phase == Phase::Idle) step.reset();
      phase = Phase::Finished;
      return std::nullopt;
    case Event::Finish: {
      const bool was_ready = ready;
      phase = Phase::Finished;
      step.reset();
      ready = false;
      if (was_ready) return 0;
      return std::nullopt;
    }
    case Event::Quiet:
      quiet = true;
      return std::nullopt;
    case Event::Hidden:
      // No event clears Taken, so marks after the first take are ignored.
      if (hidden_mark && std::holds_alternative<Taken>(*hidden_mark)) return std::nullopt;
      if (!hidden_mark) {
        hidden_mark = input.at;
      } else {
        // The earliest instant wins, even when marks arrive out of order.
        hidden_mark = std::min(std::get<Instant>(*hidden_mark), input.at);
      }
      return std::nullopt;
    case Event::TakeHidden: {
      const bool held = hidden_mark && std::holds_alternative<Instant>(*hidden_mark);
      hidden_mark = Taken{};
      if (held) return 1;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool first_frame_expire(FirstFrameTimer& timer) {
  // An empty answer differs from 0, so a timer that was not ready gives false.
  return timer.apply({FirstFrameTimer::Event::Expire}) == std::optional<std::uint8_t>(0);
}

bool first_frame_finish(FirstFrameTimer& timer) {
  return timer.apply({FirstFrameTimer::Event::Finish}) == std::optional<std::uint8_t>(0);
}

bool first_frame_ready_check(FirstFrameTimer& timer, bool pending, bool shown, Instant now) {
  return timer.apply({FirstFrameTimer::Event::ReadyCheck, now, pending, shown}) ==
         std::optional<std::uint8_t>(0);
}

bool first_frame_take_hidden(FirstFrameTimer& timer) {
  return timer.apply({FirstFrameTimer::Event::TakeHidden}) == std::optional<std::uint8_t>(1);
}

}  // namespace tarn
