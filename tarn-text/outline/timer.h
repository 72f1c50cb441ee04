#pragma once

// The small timer that decides when the idle work behind the outline store
// and mask cache pump is due: a first run 3 s after work appears, then a
// run only once the pending work has changed and 30 s have passed since
// the last run finished.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace tarn {

namespace outline_timer {

struct Idle {};
struct Started {
  std::chrono::steady_clock::time_point at;
};
// A run is in flight; `done` is set by whoever runs it.
struct Handing {
  std::shared_ptr<const std::atomic<bool>> done;
  uint64_t marker = 0;
};
struct Running {
  uint64_t marker = 0;
  std::chrono::steady_clock::time_point at;
};

}  // namespace outline_timer

using OutlineTimer = std::variant<outline_timer::Idle, outline_timer::Started,
                                  outline_timer::Handing, outline_timer::Running>;

// The timer wants attention: with a follow-up, a wake-up after that delay
// (the work is not run yet); without one, the work runs now.
struct OutlineTimerDue {
  std::optional<std::chrono::nanoseconds> follow_up;
};

// Steps the timer; `idle` says no work is pending, `marker` is the caller's
// figure of the pending work. A due result leaves the state to the caller
// (it hands a run over with `Handing`).
[[nodiscard]] std::optional<OutlineTimerDue> outline_timer_step(
    OutlineTimer& timer, bool idle, uint64_t marker, std::chrono::steady_clock::time_point now);

}  // namespace tarn
