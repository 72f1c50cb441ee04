#pragma once

#include <cstdint>
#include <optional>
#include <variant>

namespace tarn {

// The virtual lists' wait for rows: a count of frames after a list asked
// for rows, then up to three wake-ups further apart while rows are still
// missing, after which the lists ask for no more frames.
struct RetryState {
  enum class Phase : std::uint8_t { Idle = 0, CountingFrames = 1, RetryScheduled = 2, GaveUp = 3 };
  struct WakeUp {
    std::uint32_t generation = 0;
    double deadline = 0.0;
  };

  struct TimerFired {
    std::uint32_t generation = 0;
    double now = 0.0;
  };
  struct Check {
    bool restart = false;
    double now = 0.0;
    std::uint64_t missing = 0;
  };
  struct Reset {
    double now = 0.0;
  };
  using Input = std::variant<TimerFired, Check, Reset>;

  struct Idle {};
  struct Frames {};
  struct WakeAt {
    double at = 0.0;
  };
  using Result = std::variant<Idle, Frames, WakeAt>;

  // Frames counted after a check before a retry is considered.
  static constexpr std::uint16_t kCountedFrames = 12;
  static constexpr std::uint8_t kMaxRetries = 3;

  Result step(const Input& input);

  std::optional<WakeUp> wake_up;
  Phase phase = Phase::Idle;
  std::uint8_t retries = 0;
  std::uint16_t frame_count = 0;
  std::uint32_t generation = 0;
  // While a retry is scheduled its deadline, else the fewest rows missing.
  double deadline = 0.0;
  std::uint64_t best_missing = 0;
  std::uint64_t saved_best_missing = 0;
  std::uint32_t generation_counter = 0;

 private:
  Result timer_fired(const TimerFired& fired);
  Result check(const Check& check);
  Result start_counting();
};

}  // namespace tarn
