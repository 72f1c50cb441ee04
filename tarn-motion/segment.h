#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "tarn-motion/ids.h"
#include "tarn-motion/value.h"

namespace tarn {

// The numbers 0-3 are shared with the GPU springs shader's SpringTrack.kind.
enum class SegmentKind : std::uint8_t {
  Settled = 0,
  Underdamped = 1,
  Critical = 2,
  Overdamped = 3,
  Decay = 4,
  Eased = 5,
  Cubic = 6,
};

// The prepared closed-form motion of one lane: a displacement from the lane's
// goal as a function of time since `start`. `end` is the settle time.
struct MotionSegment {
  Easing easing;
  double start = 0;
  double end = -std::numeric_limits<double>::infinity();
  float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  float r0 = 0, r1 = 0;
  SegmentKind kind = SegmentKind::Settled;

  [[nodiscard]] static MotionSegment prepare(const MotionSpec& spec, double start, float x0,
                                             float v0, float position_tolerance,
                                             float velocity_tolerance);
  // (displacement, velocity) at `time` on the same clock as `start`.
  [[nodiscard]] std::array<float, 2> sample(double time) const;
  [[nodiscard]] bool settled() const { return kind == SegmentKind::Settled; }
  // Springs and decays stop by time alone; eased and cubic segments hold their
  // end state forever.
  [[nodiscard]] bool ends_by_time() const {
    return kind >= SegmentKind::Underdamped && kind <= SegmentKind::Decay;
  }
  void shift(double d);
};

// A standalone set of up to 16 lanes with their goals.
struct Track {
  MotionSpec spec;
  std::array<MotionSegment, kMaxLanes> segments{};
  std::array<float, kMaxLanes> goals{};
  float position_tolerance = 1.0f / 1024.0f;
  float velocity_tolerance = 10.0f / 1024.0f;

  void retarget_scalar(float goal, float duration, float bounce, double time);
  [[nodiscard]] float value_scalar(double time) const;
  void shift(double d);
};

}  // namespace tarn
