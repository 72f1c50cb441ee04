/*
 * Checks that a motion prepared once gives the right values whenever it is sampled later. A
 * segment is built from a spec, a start time, an offset from the goal, a velocity and two
 * tolerances. Sampling takes absolute times and returns the remaining offset and the velocity, so
 * a finished spring reads zero for both. The last test retargets a track in flight and looks for a
 * jump.
 */
#include "tarn-motion/segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "tarn-motion/spring.h"

namespace tarn {
namespace {

constexpr float kPt = 1.0f / 1024.0f;
constexpr float kVt = 10.0f / 1024.0f;

TEST(MotionSegmentSpring, AgreesWithDirectSample) {
  for (float bounce : {0.5f, 0.0f, -0.6f}) {
    MotionSpec spec = MotionSpec::spring(0.35f, bounce);
    MotionSegment s = MotionSegment::prepare(spec, 2.0, 40.0f, -90.0f, kPt, kVt);
    for (double t : {2.0, 2.01, 2.1, 2.3}) {
      auto seg = s.sample(t);
      // prepare takes the offset from the goal, so the direct call gets goal 0 and a time counted
      // from the start at 2.0.
      auto direct = spring_sample(0.35f, bounce, 40.0f, -90.0f, 0.0f, static_cast<float>(t - 2.0));
      EXPECT_NEAR(seg[0], direct[0], 1e-4) << bounce << " " << t;
      EXPECT_NEAR(seg[1], direct[1], 1e-3) << bounce << " " << t;
    }
  }
}

TEST(MotionSegmentSpring, SettleTimes) {
  MotionSegment rest = MotionSegment::prepare(MotionSpec::spring(0.3f, 0), 0, 0, 0, kPt, kVt);
  EXPECT_EQ(rest.kind, SegmentKind::Settled);

  MotionSegment big = MotionSegment::prepare(MotionSpec::spring(0.3f, 0), 1.0, 100, 0, kPt, kVt);
  EXPECT_EQ(big.kind, SegmentKind::Critical);
  EXPECT_GT(big.end, 1.0);
  EXPECT_LT(big.end, 121.0);
  // Past the settle time the motion stays within the tolerances.
  for (double t = big.end; t < big.end + 2; t += 0.01) {
    double w = t - big.start;
    // The curve is computed from the coefficients because sample returns exact zeros from the end
    // on, which would hide an end set too early.
    double x = (big.c0 + big.c1 * w) * std::exp(-big.r0 * w);
    EXPECT_LE(std::fabs(x), kPt * 1.001) << t;
  }
  auto just_before = big.sample(big.end - 1e-4);
  EXPECT_NE(just_before[0], 0.0f);
  EXPECT_EQ(big.sample(big.end), (std::array<float, 2>{0, 0}));

  // An offset of 1e-4 is under kPt, about 9.8e-4, and its peak speed of about 8e-4 is under kVt,
  // so the spring ends where it starts.
  MotionSegment tiny = MotionSegment::prepare(MotionSpec::spring(0.3f, 0), 5.0, 1e-4f, 0, kPt, kVt);
  EXPECT_EQ(tiny.end, 5.0);

  MotionSegment quiet =
      MotionSegment::prepare(MotionSpec::spring(0.3f, 0.5f), 5.0, 1e-4f, 0, kPt, kVt);
  EXPECT_EQ(quiet.kind, SegmentKind::Underdamped);
  EXPECT_EQ(quiet.end, 5.0);

  // Damping ratio 1 / (1 - 0.9) = 10 makes this spring decay at roughly 0.0003 per second. An
  // offset of 100 would need hours to fall under kPt, so the end is held at 120 s.
  MotionSegment slow = MotionSegment::prepare(MotionSpec::spring(1000, -0.9f), 0, 100, 0, kPt, kVt);
  EXPECT_EQ(slow.kind, SegmentKind::Overdamped);
  EXPECT_EQ(slow.end, 120.0);
}

// Springs that differ from the one before in one input each settle when
// each does prepared first: prepared after any other, in either order,
// and again after the others.
TEST(MotionSegmentSpring, EachSettlesAsWhenPreparedFirst) {
  struct Spring {
    float duration, bounce, x0, v0, pt, vt;
  };
  const Spring springs[] = {
      {0.3f, 0.0f, -1.0f, 0.0f, kPt, kVt},       // a row's fade in, critical
      {0.35f, 0.0f, -1.0f, 0.0f, kPt, kVt},      // longer
      {0.35f, 0.5f, -1.0f, 0.0f, kPt, kVt},      // bouncing
      {0.35f, -0.6f, -1.0f, 0.0f, kPt, kVt},     // overdamped
      {0.35f, -0.6f, -40.0f, 0.0f, kPt, kVt},    // farther
      {0.35f, -0.6f, -40.0f, 90.0f, kPt, kVt},   // moving
      {0.35f, -0.6f, -40.0f, 90.0f, 0.5f, kVt},  // a looser position
      {0.35f, -0.6f, -40.0f, 90.0f, 0.5f, 4.0f},
  };
  auto end_of = [](const Spring& s) {
    return MotionSegment::prepare(MotionSpec::spring(s.duration, s.bounce), 1.0, s.x0, s.v0, s.pt,
                                  s.vt)
        .end;
  };
  // A spring that no case holds, prepared first.
  auto other = [] {
    (void)MotionSegment::prepare(MotionSpec::spring(0.9f, 0.1f), 0.0, 3.0f, 0.0f, kPt, kVt);
  };
  std::vector<double> first;
  for (const Spring& s : springs) {
    // A foreign spring goes between, so no case is measured straight after its near twin.
    other();
    first.push_back(end_of(s));
  }
  for (std::size_t i = 0; i < std::size(springs); ++i)
    for (std::size_t j = 0; j < std::size(springs); ++j) {
      other();
      (void)end_of(springs[j]);
      EXPECT_EQ(end_of(springs[i]), first[i]) << "spring " << i << " after " << j;
    }
  // If two neighbours ended alike, a result left over from one could pass for the other, and the
  // pairs above would not notice.
  for (std::size_t i = 1; i < first.size(); ++i)
    EXPECT_NE(first[i], first[i - 1]) << "springs " << i - 1 << " and " << i << " settle alike";
}

TEST(MotionSegmentEased, CarriesVelocityAndHoldsEnd) {
  MotionSpec spec = MotionSpec::eased(0.4f, Easing{kEaseInOut});
  MotionSegment a = MotionSegment::prepare(spec, 0, -100, 0, kPt, kVt);
  auto mid = a.sample(0.2);
  // Moving the goal by 50 lowers the offset by 50 and leaves the velocity alone; adding 50 back
  // below must give the old position.
  MotionSegment b = MotionSegment::prepare(spec, 0.2, mid[0] - 50.0f, mid[1], kPt, kVt);
  EXPECT_EQ(b.c3, mid[1]);
  auto after = b.sample(0.2);
  EXPECT_NEAR(after[0] + 50.0f, mid[0], 1e-4);

  // The curve stops at 0.8, so a fifth of the offset of 10 stays: 10 * (1 - 0.8) = 2, held long
  // after the 0.5 s are over.
  const EasePoint short_curve[] = {{0, 0}, {1, 0.8f}};
  MotionSegment p = MotionSegment::prepare(MotionSpec::eased(0.5f, Easing{Points{short_curve}}), 0,
                                           10, 0, kPt, kVt);
  EXPECT_NEAR(p.sample(3.0)[0], 2.0f, 1e-5);
  EXPECT_EQ(p.sample(-1.0), p.sample(0.0));
}

TEST(MotionSegmentCubicDecay, EndStates) {
  MotionSegment c = MotionSegment::prepare(MotionSpec::cubic(0.5f, 30), 0, -20, 5, kPt, kVt);
  auto end = c.sample(0.5);
  EXPECT_NEAR(end[0], 0.0f, 1e-4);
  EXPECT_NEAR(end[1], 30.0f, 1e-3);
  // Past its end the cubic holds the end velocity of 30 as well as the position.
  auto later = c.sample(9.0);
  EXPECT_NEAR(later[0], 0.0f, 1e-4);
  EXPECT_NEAR(later[1], 30.0f, 1e-3);
  EXPECT_EQ(MotionSegment::prepare(MotionSpec::cubic(0.5f, 0), 0, 0, 0, kPt, kVt).kind,
            SegmentKind::Cubic);

  MotionSegment d = MotionSegment::prepare(MotionSpec::decay(0), 0, 0, 2, kPt, kVt);
  // A rate of 0 is raised to 0.001, so c0 = -2 / 0.001 = -2000 stays finite.
  EXPECT_EQ(d.c1, 0.001f);
  EXPECT_FLOAT_EQ(d.c0, -2000.0f);
  // Zero velocity alone settles a decay; the offset of 3 does not matter.
  EXPECT_EQ(MotionSegment::prepare(MotionSpec::decay(4), 0, 3, 0, kPt, kVt).kind,
            SegmentKind::Settled);
}

TEST(TrackScalar, RetargetIsContinuous) {
  Track track;
  track.retarget_scalar(1.0f, 0.18f, 0.0f, 0.0);
  float before = track.value_scalar(0.05);
  float v_before = track.segments[0].sample(0.05)[1];
  track.retarget_scalar(0.0f, 0.18f, 0.0f, 0.05);
  EXPECT_NEAR(track.value_scalar(0.05), before, 1e-6);
  EXPECT_NEAR(track.segments[0].sample(0.05)[1], v_before, 1e-4);
  // The goal is already 0, so the new duration is ignored and the running segment keeps its start.
  MotionSegment kept = track.segments[0];
  track.retarget_scalar(0.0f, 0.5f, 0.0f, 0.1);
  EXPECT_EQ(track.segments[0].start, kept.start);
  EXPECT_EQ(track.value_scalar(100.0), 0.0f);
}

}  // namespace
}  // namespace tarn
