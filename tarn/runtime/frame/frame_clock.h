#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "tarn-motion/ids.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

class AppHooks;
class Runtime;

// A motion node as the motion store hands it out: slot and generation.
using MotionKey = TrackHandle;

// The cap on the time one real-time frame or one motion tick may cover.
inline constexpr double kMaxFrameGap = 0.25;
// The fixed step, and the cap on the final step of a real-time frame.
inline constexpr double kFrameStep = 1.0 / 120.0;

namespace clock_state {
struct Resting {
  Instant last;
};
struct Framed {
  std::vector<MotionKey> keys;
  Instant last;
};
struct Ticked {
  Instant last;
};
}  // namespace clock_state

using ClockState = std::variant<clock_state::Resting, clock_state::Framed, clock_state::Ticked>;

namespace clock_command {
struct Rest {
  Instant now;
};
struct Frame {
  Instant now;
  bool real_time = false;
};
struct MotionTick {
  Instant now;
};
}  // namespace clock_command

using ClockCommand =
    std::variant<clock_command::Rest, clock_command::Frame, clock_command::MotionTick>;

namespace clock_output {
struct Nothing {};
// The key list stays the clock's; the caller appends to it.
struct Frame {
  double catch_up = 0.0;
  double step = 0.0;
  std::vector<MotionKey>* keys = nullptr;
};
struct MotionTick {
  double dt = 0.0;
  std::vector<MotionKey>* keys = nullptr;
};
}  // namespace clock_output

using ClockOutput =
    std::variant<clock_output::Nothing, clock_output::Frame, clock_output::MotionTick>;

// Decides by how much a window's runtime clock moves per frame, and carries
// the keys of the motion a frame started to the moment that frame reaches
// the screen. The key buffer moves between the states and is emptied, never
// released, so steady frames do not allocate. Main thread only.
class FrameClock {
 public:
  explicit FrameClock(Instant created) : state_(clock_state::Resting{created}) {}

  ClockOutput tick(const ClockCommand& command);

  [[nodiscard]] const ClockState& state() const { return state_; }
  [[nodiscard]] const std::vector<MotionKey>& spare_keys() const { return spare_keys_; }

 private:
  ClockOutput rest(Instant now);
  ClockOutput frame(Instant now, bool real_time);
  ClockOutput motion_tick(Instant now);
  [[nodiscard]] Instant last() const;

  std::vector<MotionKey> spare_keys_;
  ClockState state_;
};

// The seconds from `last` to `now`, zero when `now` reads earlier.
[[nodiscard]] double elapsed_seconds(Instant last, Instant now);

// What `Runtime::clocked_frame` reports: the frame result and the seconds
// the runtime clock advanced.
struct ClockedFrame {
  bool result = false;
  double advanced = 0.0;
};

// After a present: advances the motion the last frame started by the time
// its frame took to reach the screen.
void tick_motion_clock(FrameClock& clock, Runtime& runtime, Instant now);

}  // namespace tarn
