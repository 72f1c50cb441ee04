#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

#include "tarn/states/handler_cx.h"

namespace tarn {

// A frame was asked for at `input_ready` and has not come 250 ms later.
[[nodiscard]] bool input_ready_overdue(std::optional<Instant> input_ready, Instant now);

// When to ask the window system whether the window is covered: never while
// the pointer is busy, then backing off while the window stays covered.
struct OcclusionTimer {
  enum class State : std::uint8_t { Off, Idle, Scheduled, Held };
  State state = State::Off;
  std::chrono::nanoseconds interval{0};
  // Scheduled: the deadline; held: the hold instant.
  Instant at{};

  struct Check {
    Instant now;
  };
  struct Note {
    bool hold = false;
    bool arm = false;
    Instant at;
  };
  struct Stop {};
  struct Step;
  [[nodiscard]] Step step(const Check& event) const;
  [[nodiscard]] Step step(const Note& event) const;
  [[nodiscard]] Step step(const Stop& event) const;
  [[nodiscard]] std::optional<Instant> deadline() const;
  friend bool operator==(const OcclusionTimer&, const OcclusionTimer&) = default;
};
struct OcclusionTimer::Step {
  OcclusionTimer timer;
  bool fire = false;
};

// While a window waits for its first frame to be ready to show.
struct FirstFrameTimer {
  enum class Phase : std::uint64_t { Idle = 0, Armed = 1, Finished = 2 };
  // The hidden mark: none, the earliest instant a frame was skipped, or
  // taken.
  struct Taken {};
  Phase phase = Phase::Idle;
  std::optional<Instant> step;
  Instant end{};
  std::optional<std::variant<Instant, Taken>> hidden_mark;
  bool ready = false;
  bool quiet = false;

  enum class Event : std::uint8_t {
    Start = 0,
    Step = 1,
    ReadyCheck = 2,
    Cancel = 3,
    Expire = 4,
    Presented = 5,
    Finish = 6,
    Quiet = 7,
    Hidden = 8,
    TakeHidden = 9,
  };
  struct Input {
    Event event = Event::Start;
    Instant at{};
    // ReadyCheck: the runtime has pending work; the window is shown.
    bool pending = false;
    bool shown = false;
  };
  // The answer byte of the events that answer; none for the others.
  [[nodiscard]] std::optional<std::uint8_t> apply(const Input& input);
};

// The host's wrappers: true exactly when the answer is 0.
[[nodiscard]] bool first_frame_expire(FirstFrameTimer& timer);
[[nodiscard]] bool first_frame_finish(FirstFrameTimer& timer);
[[nodiscard]] bool first_frame_ready_check(FirstFrameTimer& timer, bool pending, bool shown,
                                           Instant now);
// True when a hidden mark was there to take.
[[nodiscard]] bool first_frame_take_hidden(FirstFrameTimer& timer);

}  // namespace tarn
