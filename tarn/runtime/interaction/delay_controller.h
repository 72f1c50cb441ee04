#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

// The element a delay controller targets. Two targets are the same when
// their keys are equal and their ids are both absent or both equal.
struct DelayTarget {
  std::string key;
  std::optional<std::uint64_t> id;

  friend bool operator==(const DelayTarget&, const DelayTarget&) = default;
};

enum class DelayState : std::uint8_t { Idle, Warm, Delaying, Active, Parked };

enum class DelayInputKind : std::uint8_t {
  Leave = 0,  // as Clear, but leaves a parked target alone
  Clear = 1,
  Enter = 2,
  Release = 3,
  Show = 4,
  ShowNow = 5,
  Park = 6,
};

struct DelayInput {
  DelayInputKind kind = DelayInputKind::Clear;
  DelayTarget target;  // ignored by the kinds that take none
  double now = 0.0;    // runtime clock seconds
};

struct DelayOutcome {
  enum class Kind : std::uint8_t { Wait, Change };
  Kind kind = Kind::Change;
  double due = 0.0;  // Wait only

  static DelayOutcome wait(double due) { return {Kind::Wait, due}; }
  static DelayOutcome change() { return {Kind::Change, 0.0}; }
  friend bool operator==(const DelayOutcome&, const DelayOutcome&) = default;
};

// When a targeted element becomes active after a show delay, how long a
// target just given up keeps the controller warm so the next one shows at
// once, and when a target is parked. What a change means is the caller's.
class DelayController {
 public:
  std::vector<DelayOutcome> step(const DelayInput& input, double show_delay, double hide_delay);
  std::vector<DelayOutcome> set_target(std::optional<DelayTarget> target, double now,
                                       double show_delay, double hide_delay);

  [[nodiscard]] DelayState state() const { return state_; }
  [[nodiscard]] double time() const { return time_; }
  [[nodiscard]] const std::optional<DelayTarget>& target() const { return target_; }

 private:
  [[nodiscard]] bool holds(const DelayTarget& t) const { return target_ && *target_ == t; }
  void become(DelayState state, double time, std::optional<DelayTarget> target);
  std::vector<DelayOutcome> park();
  void run_timers(double now, double show_delay);

  DelayState state_ = DelayState::Idle;
  double time_ = 0.0;
  std::optional<DelayTarget> target_;
};

}  // namespace tarn
