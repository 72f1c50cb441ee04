/*
 * Covers looping motion: the value of each loop shape at a given time, what an update does to a
 * running loop, and how LoopRegistry follows element declarations and two clocks. Loop state is
 * sampled from its start time, so the tests can ask for any moment without stepping frames in
 * between.
 */
#include "tarn-motion/looping.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tarn-motion/store/store.h"

namespace tarn {
namespace {

// Builds a loop with zero delay, so it begins exactly at start.
LoopState state_for(LoopShape shape, double period, double start = 0.0) {
  return LoopState::fresh(LoopSpec{std::move(shape), period, 0.0}, start);
}

TEST(LoopValue, PulseSpinAndKeyframes) {
  LoopState pulse = state_for(Pulse{0.4f, 1.0f}, 2.0);
  EXPECT_FLOAT_EQ(pulse.value(0.0, 0.0, false), 0.4f);
  EXPECT_FLOAT_EQ(pulse.value(1.0, 0.0, false), 1.0f);
  // A quarter of the way through the 2 s period the pulse is halfway up: 0.4 + 0.6 * 0.5. With
  // true as the last argument it stays at its low value.
  EXPECT_NEAR(pulse.value(0.5, 0.0, false), 0.7f, 1e-6);
  EXPECT_EQ(pulse.value(0.5, 0.0, true), 0.4f);

  LoopState spin = state_for(Spin{}, 4.0);
  EXPECT_FLOAT_EQ(spin.value(1.0, 0.0, false), 6.2831855f * 0.25f);
  EXPECT_EQ(spin.value(1.0, 0.0, true), 0.0f);

  Keyframes k{{{0, 0}, {0.5f, 1}, {1, 0}}, 4.0f, 0.0f, 0.3f, 0.0f};
  auto [v, phase] = keyframes_at(k, 1.0);
  EXPECT_DOUBLE_EQ(phase, 0.25);
  EXPECT_DOUBLE_EQ(v, 0.5);
  Keyframes flat{{{0.5f, 0.2f}, {0.5f, 0.8f}}, 1.0f, 0.0f, 0.0f, 0.0f};
  // Two keyframes at one position leave no span to divide by, yet the result must be finite.
  EXPECT_TRUE(std::isfinite(keyframes_at(flat, 0.5)[0]));
  EXPECT_EQ(state_for(k, 9.0).value(0.0, 1.0, true), 0.3f);
}

TEST(LoopValue, DriftOffsets) {
  LoopState drift = state_for(Drift{{0, 0}, {10, 20}}, 2.0);
  auto mid = drift.offset(1.0, false);
  ASSERT_TRUE(mid.has_value());
  EXPECT_FLOAT_EQ(mid->x, 5.0f);
  EXPECT_FLOAT_EQ(mid->y, 10.0f);
  // Phase 0.25 is eased to about 0.129, the ease-in-out value, rather than moving 2.5 linearly.
  EXPECT_NEAR(drift.offset(0.5, false)->x, 10.0f * 0.12916193f, 1e-5);
  // With true, the offset is the midpoint of the path whatever the phase.
  EXPECT_EQ(drift.offset(0.0, true)->y, 10.0f);
  EXPECT_FALSE(state_for(Spin{}, 1.0).offset(0.0, false).has_value());
}

TEST(LoopUpdate, PeriodChangeKeepsPhaseAndSequencesRestart) {
  LoopState pulse = state_for(Pulse{0, 1}, 2.0);
  EXPECT_NEAR(pulse.phase_at(0.6), 0.3, 1e-12);
  pulse.update(LoopSpec{Pulse{0, 1}, 1.0, 0.0}, 0.6);
  // Keeping the old start would give phase 0.6 under the new 1 s period, a visible jump.
  EXPECT_NEAR(pulse.phase_at(0.6), 0.3, 1e-12);
  EXPECT_NEAR(pulse.phase_at(0.7), 0.4, 1e-12);

  pulse.update(LoopSpec{Spin{}, 1.0, 0.0}, 0.7);
  EXPECT_NEAR(pulse.phase_at(0.7), 0.4, 1e-12);  // not restarted

  SequenceStep a{Easing{LinearEase{}}, 0.0, 0.0f, 1.0f};
  SequenceStep b{Easing{LinearEase{}}, 1.0, 1.0f, 0.0f};
  LoopState seq = state_for(Sequence{{a, b}, 0.0}, 2.0, 0.0);
  seq.update(LoopSpec{Sequence{{a, b}, 1.0}, 2.0, 0.5}, 3.0);
  // Unlike the other shapes, a sequence starts over: update time 3.0 plus delay 0.5.
  EXPECT_EQ(seq.start, 3.5);
  EXPECT_EQ(seq.phase, 0.0);

  // A period must be above zero and a delay must not be negative.
  EXPECT_DEATH(pulse.update(LoopSpec{Spin{}, 0.0, 0.0}, 0.0), "spec.period.is_finite");
  EXPECT_DEATH(seq.update(LoopSpec{Spin{}, 1.0, -1.0}, 0.0), "spec.delay.is_finite");
}

TEST(LoopSequence, TimingAndRest) {
  SequenceStep s0{Easing{LinearEase{}}, 0.0, 0.0f, 1.0f};
  SequenceStep s1{Easing{LinearEase{}}, 1.0, 10.0f, -1.0f};
  SequenceStep s2{Easing{LinearEase{}}, 3.0, 30.0f, 0.5f};
  LoopState seq = state_for(Sequence{{s0, s1, s2}, 0.0}, 6.0, 2.0);
  auto mid = *sequence_sample(seq, 3.5, false);
  // The steps span 3 s but are stretched over the 6 s period, so 1.5 s after the start is 0.75 on
  // their own timeline. The raw opacity there is 1 - 2 * 0.75 = -0.5.
  EXPECT_DOUBLE_EQ(mid.time, 0.75);
  EXPECT_FLOAT_EQ(mid.value, 7.5f);
  EXPECT_FLOAT_EQ(mid.opacity, 0.0f);  // the step is heading below zero opacity
  // The sequence ends at 2 + 6 = 8 and afterwards rests on its last step.
  auto end = *sequence_sample(seq, 8.5, false);
  EXPECT_EQ(end.value, 30.0f);
  EXPECT_EQ(end.opacity, 0.5f);
  EXPECT_TRUE(seq.is_live(7.9));
  EXPECT_FALSE(seq.is_live(8.1));
  EXPECT_FALSE(sequence_sample(state_for(Spin{}, 1.0), 0.0, false).has_value());
  // A single step is its own start and end.
  const SequenceStep only[] = {s1};
  EXPECT_EQ(sequence_at(only, 0.5).value, 10.0f);
}

TEST(LoopRegistrySync, InsertFadeOutAndCatchUp) {
  MotionStore store;
  LoopRegistry reg;
  LoopSpec pulse{Pulse{0.2f, 1.0f}, 1.0, 0.0};
  LoopSpec seq{
      Sequence{{SequenceStep{{}, 0.0, 0.0f, 1.0f}, SequenceStep{{}, 1.0, 1.0f, 1.0f}}, 0.0}, 1.0,
      0.0};
  const LoopElement both[] = {{1, &pulse}, {2, &seq}};
  reg.sync_elements(both, store, {0.0, 0.0, 1.0f}, {});
  ASSERT_NE(reg.find(1), nullptr);
  EXPECT_EQ(reg.find(1)->envelope.goals[0], 1.0f);

  // The wall clock runs 0.1 s while the frame clock runs 0.05 s.
  reg.sync_elements(both, store, {0.05, 0.1, 1.0f}, {});
  // The 0.05 s lag exceeds 1/30, so the pulse's start moves back by it and the lag is cleared; the
  // sequence keeps its start.
  EXPECT_NEAR(reg.find(1)->start, -0.05, 1e-12);
  EXPECT_EQ(reg.find(2)->start, 0.0);
  EXPECT_EQ(reg.lag, 0.0);

  // The declaration goes away: the envelope fades out over about 0.18 s.
  const LoopElement gone[] = {{1, nullptr}, {2, &seq}};
  // Both clocks advance 0.95 s here, so no new lag mixes with the fade.
  reg.sync_elements(gone, store, {1.0, 1.05, 1.0f}, {false, false, true});
  const LoopState& fading = *reg.find(1);
  EXPECT_TRUE(fading.is_live(1.1));
  EXPECT_FALSE(fading.is_live(3.0));
  // Once faded out, the pulse gives its low value.
  EXPECT_NEAR(fading.value(3.0, 0.0, false), 0.2f, 1e-6);
  EXPECT_TRUE(reg.find(2)->frozen);
}

}  // namespace
}  // namespace tarn
