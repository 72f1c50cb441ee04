/*
 * Decides on each call whether pending idle work should run now, later or not yet, by moving an
 * `OutlineTimer` through its states. A step itself only moves Idle to Started and Handing to
 * Running; the caller sets the state after a result without a follow-up. Until it does, later
 * steps can report the work due again.
 */
#include "tarn-text/outline/timer.h"

namespace tarn {
namespace {

constexpr double kFirstDelaySeconds = 3.0;
constexpr double kSettleSeconds = 30.0;

// Seconds since `then`; 0 when `then` is later than `now`.
double seconds_since(std::chrono::steady_clock::time_point then,
                     std::chrono::steady_clock::time_point now) {
  if (then > now) return 0;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - then).count();
  return static_cast<double>(elapsed / 1'000'000'000) +
         static_cast<double>(elapsed % 1'000'000'000) / 1e9;
}

}  // namespace

std::optional<OutlineTimerDue> outline_timer_step(OutlineTimer& timer, bool idle, uint64_t marker,
                                                  std::chrono::steady_clock::time_point now) {
  using namespace outline_timer;
  if (std::holds_alternative<Idle>(timer)) {
    if (idle) return std::nullopt;
    timer = Started{now};
    return OutlineTimerDue{std::chrono::seconds(3)};
  }
  if (const auto* started = std::get_if<Started>(&timer)) {
    if (seconds_since(started->at, now) >= kFirstDelaySeconds) return OutlineTimerDue{};
    return std::nullopt;
  }
  if (const auto* handing = std::get_if<Handing>(&timer)) {
    // The 30 s count from the step that notices the finish, not from the finish itself. A null
    // `done` keeps the timer in Handing.
    if (handing->done && handing->done->load(std::memory_order_acquire))
      timer = Running{handing->marker, now};
    return std::nullopt;
  }
  const auto& running = std::get<Running>(timer);
  // The stored marker dates from the handover, so work that arrived during the run counts as a
  // change.
  if (running.marker == marker) return std::nullopt;
  if (seconds_since(running.at, now) >= kSettleSeconds) return OutlineTimerDue{};
  return std::nullopt;
}

}  // namespace tarn
