/*
 * Checks a clock that is handed an instant with each command and answers how far to advance. A
 * frame yields a step, any time to catch up and a key list to fill in; a motion tick then uses
 * that list once, covering the time since the frame. The clock keeps the last instant and the list
 * between calls, so the order of frame, tick and rest decides each answer. The last two tests run
 * it through the runtime and look at the motion it moves.
 */
#include <gtest/gtest.h>

#include "tarn/runtime/frame/frame_clock.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using std::chrono::milliseconds;

// A fixed instant makes the gaps exact and repeatable, and it is far enough from zero for a case
// to go 20 ms back.
const Instant kStart = std::chrono::steady_clock::time_point(std::chrono::seconds(1000));

// A failed EXPECT does not end the function, but std::get then throws, so a wrong answer still
// ends the test. The returned copy still points at the clock's own key list.
clock_output::Frame frame_of(ClockOutput out) {
  EXPECT_TRUE(std::holds_alternative<clock_output::Frame>(out));
  return std::get<clock_output::Frame>(out);
}

TEST(FrameClock, FrameSteps) {
  struct Case {
    const char* name;
    milliseconds after;
    bool real_time;
    double catch_up;
    double step;
  };
  // In real time a gap of 1 s is cut to kMaxFrameGap and split: kFrameStep as the step, the rest
  // as catch-up. With a fixed step the length of the gap does not matter. A reading 20 ms back
  // gives zero, not a negative step.
  const Case cases[] = {
      {"fixed step after a second idle", milliseconds(1000), false, 0.0, kFrameStep},
      {"real time after 5 ms", milliseconds(5), true, 0.0, 0.005},
      {"real time after 1 s", milliseconds(1000), true, kMaxFrameGap - kFrameStep, kFrameStep},
      {"real time, clock read backwards", milliseconds(-20), true, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    FrameClock clock(kStart);
    const clock_output::Frame f =
        frame_of(clock.tick(clock_command::Frame{kStart + c.after, c.real_time}));
    EXPECT_DOUBLE_EQ(f.catch_up, c.catch_up) << c.name;
    EXPECT_DOUBLE_EQ(f.step, c.step) << c.name;
    // In the backwards case the stored instant stays at kStart instead of following the reading
    // back.
    const Instant last = std::get<clock_state::Framed>(clock.state()).last;
    EXPECT_EQ(last, std::max(kStart, kStart + c.after)) << c.name;
  }
}

TEST(FrameClock, MotionTicks) {
  const MotionKey key{3, 1};
  struct Case {
    const char* name;
    bool started_motion;
    milliseconds tick_after;
    std::optional<double> dt;
  };
  const Case cases[] = {
      {"10 ms after the frame", true, milliseconds(10), 0.010},
      {"at the frame's own instant", true, milliseconds(0), std::nullopt},
      {"2 s after the frame", true, milliseconds(2000), kMaxFrameGap},
      {"a frame that started nothing", false, milliseconds(10), std::nullopt},
  };
  for (const Case& c : cases) {
    FrameClock clock(kStart);
    const clock_output::Frame f = frame_of(clock.tick(clock_command::Frame{kStart, false}));
    // Motion begun during a frame is reported by adding its key to the list the clock handed out,
    // which the following tick gives back.
    if (c.started_motion) f.keys->push_back(key);
    const ClockOutput out = clock.tick(clock_command::MotionTick{kStart + c.tick_after});
    // The state becomes Ticked in all four cases, also where the tick yields nothing.
    EXPECT_TRUE(std::holds_alternative<clock_state::Ticked>(clock.state())) << c.name;
    if (!c.dt) {
      EXPECT_TRUE(std::holds_alternative<clock_output::Nothing>(out)) << c.name;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<clock_output::MotionTick>(out)) << c.name;
    const auto& tick = std::get<clock_output::MotionTick>(out);
    EXPECT_NEAR(tick.dt, *c.dt, 1e-12) << c.name;
    ASSERT_EQ(tick.keys->size(), 1u) << c.name;
    EXPECT_EQ(tick.keys->front(), key) << c.name;
  }
}

TEST(FrameClock, OneMotionTickPerFrameAndNoneAfterRest) {
  FrameClock fresh(kStart);
  EXPECT_TRUE(std::holds_alternative<clock_output::Nothing>(
      fresh.tick(clock_command::MotionTick{kStart + milliseconds(5)})));

  FrameClock clock(kStart);
  frame_of(clock.tick(clock_command::Frame{kStart, false})).keys->push_back({1, 1});
  // This tick uses up the frame, so the one 1 ms later gets nothing.
  EXPECT_TRUE(std::holds_alternative<clock_output::MotionTick>(
      clock.tick(clock_command::MotionTick{kStart + milliseconds(5)})));
  EXPECT_TRUE(std::holds_alternative<clock_output::Nothing>(
      clock.tick(clock_command::MotionTick{kStart + milliseconds(6)})));

  FrameClock rested(kStart);
  frame_of(rested.tick(clock_command::Frame{kStart, false})).keys->push_back({1, 1});
  // Resting keeps the list, still holding its one key, as the spare, but a later tick no longer
  // gets it.
  rested.tick(clock_command::Rest{kStart + milliseconds(1)});
  EXPECT_TRUE(std::holds_alternative<clock_state::Resting>(rested.state()));
  EXPECT_EQ(rested.spare_keys().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<clock_output::Nothing>(
      rested.tick(clock_command::MotionTick{kStart + milliseconds(5)})));
}

TEST(FrameClock, KeyBufferIsReusedAcrossFrames) {
  FrameClock clock(kStart);
  auto* keys = frame_of(clock.tick(clock_command::Frame{kStart, false})).keys;
  keys->assign(64, MotionKey{1, 1});
  // Kept only to compare addresses: after the tick, the next frame must hand out the same
  // allocation, emptied but with its capacity intact.
  const MotionKey* storage = keys->data();
  clock.tick(clock_command::MotionTick{kStart + milliseconds(4)});
  const clock_output::Frame next =
      frame_of(clock.tick(clock_command::Frame{kStart + milliseconds(8), false}));
  EXPECT_TRUE(next.keys->empty());
  EXPECT_EQ(next.keys->data(), storage);
  EXPECT_GE(next.keys->capacity(), 64u);
}

TEST(ClockedFrame, AdvancesTheRuntimeAndSetsTheFrameInstant) {
  struct App {
  } app;
  auto hooks = testing::ScriptedHooks::of(app);
  auto rt = test::make_runtime();
  FrameClock clock(kStart);

  // real_time_frame is not set yet, so a full second moves motion by only kFrameStep, while the
  // frame instant follows the time given.
  const ClockedFrame idle = rt->clocked_frame(clock, hooks, kStart + milliseconds(1000), false);
  EXPECT_DOUBLE_EQ(idle.advanced, kFrameStep);
  EXPECT_DOUBLE_EQ(rt->motion.clock, kFrameStep);
  EXPECT_EQ(rt->frame_state.frame_instant, kStart + milliseconds(1000));

  // The same 1 s gap with this flag set advances by kMaxFrameGap, catch-up included, and
  // motion.clock adds up both frames.
  rt->frame_state.real_time_frame = 1;
  const ClockedFrame real = rt->clocked_frame(clock, hooks, kStart + milliseconds(2000), false);
  EXPECT_DOUBLE_EQ(real.advanced, kMaxFrameGap);
  EXPECT_DOUBLE_EQ(rt->motion.clock, kFrameStep + kMaxFrameGap);
}

// Motion started in a frame has advanced by the time the frame took to
// reach the screen, scaled by the runtime's time scale.
TEST(ClockedFrame, MotionTickAdvancesWhatTheFrameStarted) {
  struct App {
  } app;
  auto hooks = testing::ScriptedHooks::of(app);
  for (const float time_scale : {1.0f, 0.5f}) {
    auto rt = test::make_runtime();
    rt->motion.time_scale = time_scale;
    FrameClock clock(kStart);
    rt->clocked_frame(clock, hooks, kStart, false);
    const NodeId owner = 7;
    // The node and its animation are added between the two frames, so the frame at 8 ms is the
    // first to run with them.
    rt->motion.scene.insert_node(owner, std::nullopt, NodeInit{}, PresenceRecord{}, 0);
    rt->motion.scene.set_scalar(owner, 94, ValueKind::Fraction, 0.0f);
    rt->motion.scene.animate_scalar(owner, 94, ValueKind::Fraction, 1.0f, 0.5f, 0.0f);
    rt->clocked_frame(clock, hooks, kStart + milliseconds(8), false);
    const MotionStore& store = rt->motion.scene.store();
    const std::uint32_t lane = store.first_lane(store.find(owner, 94));
    // Read before the tick, because the tick moves a motion along by setting its start earlier;
    // the difference is the time added.
    const double start_before = store.main_segment(lane).start;
    // Time counts from the second frame at 8 ms, so 20 ms have passed. The start moves back by
    // that times the scale: 0.020 s at scale 1, 0.010 s at 0.5.
    tick_motion_clock(clock, *rt, kStart + milliseconds(8 + 20));
    EXPECT_NEAR(start_before - store.main_segment(lane).start, 0.020 * time_scale, 1e-9)
        << time_scale;
  }
}

}  // namespace
}  // namespace tarn
