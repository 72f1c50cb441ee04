/*
 * Checks how correct_clock_lag pulls motions forward when the wall clock runs ahead of the
 * animation clock. Each case feeds clock readings to a new store and compares the end times of two
 * tracks before and after.
 */
#include <gtest/gtest.h>

#include "tarn-motion/store/store.h"

namespace tarn {
namespace {

// Absolute readings of both clocks in seconds, not differences between frames.
struct Frame {
  double animation;
  double wall;
};

// Two owners, one on a half-rate clock, each with a linear motion of 1 s;
// answers how far each motion's end moved over the frames.
struct LagCase {
  const char* name;
  std::vector<Frame> frames;
  float time_scale;
  // Expected shift for the full-rate owner; the other is expected to move half as far.
  double moved_full;
};

TEST(MotionClockLag, CorrectsOnlyPastAFrameAt30Hz) {
  const double lag = 1.0 / 30.0;
  const LagCase cases[] = {
      {"the first call only records", {{0.0, 5.0}}, 1.0f, 0.0},
      {"a lag of exactly 1/30 stays", {{0.0, 0.0}, {0.0, lag}}, 1.0f, 0.0},
      {"the next frame adding to it corrects the whole lag",
       {{0.0, 0.0}, {0.0, lag}, {0.0, lag + 0.01}},
       1.0f,
       lag + 0.01},
      {"a clock ahead keeps at most 1/30 of credit",
       {{0.0, 0.0}, {1.0, 0.0}, {1.0, 0.07}},
       1.0f,
       0.07 - lag},
      {"the wall time is scaled", {{0.0, 0.0}, {0.0, 0.1}}, 0.5f, 0.05},
      {"time scale 0 builds no lag", {{0.0, 0.0}, {0.0, 1.0}}, 0.0f, 0.0},
  };
  for (const LagCase& c : cases) {
    SCOPED_TRACE(c.name);
    MotionStore s;
    const std::uint32_t full = s.set_scalar(1, 3, ValueKind::Scale, 0.0f).track;
    const std::uint32_t half = s.set_scalar(2, 3, ValueKind::Scale, 0.0f).track;
    const float one[] = {1.0f};
    const MotionRequest linear =
        MotionRequest::with_spec(MotionSpec::eased(1.0f, Easing{LinearEase{}}));
    s.animate(full, one, linear);
    s.animate(half, one, linear);
    // Set before the end times are read, so the differences below hold the correction alone and
    // not the rate change.
    s.set_owner_rate(2, 0.5f);
    const double full_end = s.end_time(full);
    const double half_end = s.end_time(half);
    // In the credit case the animation clock leads by 1 s but keeps 1/30; the next 0.07 s of wall
    // time leaves 0.0367, just above 1/30, so all of it is corrected.
    for (const Frame& f : c.frames)
      s.correct_clock_lag(f.animation, f.wall, c.time_scale);
    // Correction brings the end closer, hence old end minus new end.
    EXPECT_NEAR(full_end - s.end_time(full), c.moved_full, 1e-9);
    EXPECT_NEAR(half_end - s.end_time(half), c.moved_full * 0.5, 1e-9);
  }
}

TEST(MotionClockLag, TheClockOffsetCountsAsAnimationTime) {
  MotionStore s;
  s.correct_clock_lag(0.0, 0.0, 1.0f);
  // The wall then gains 0.1 s, which alone would exceed 1/30, but the offset grew equally and
  // cancels it.
  s.clock_lag().clock_offset = 0.1;
  EXPECT_EQ(s.correct_clock_lag(0.0, 0.1, 1.0f), 0.0);
}

}  // namespace
}  // namespace tarn
