/*
 * Exercises the motion store through its public calls: tracks opened by owner and property,
 * requests that animate their lanes, and the lists and events a reader takes after a step. The
 * tests set the time with advance_time and call step before they read lane_values of a moving
 * track. A direct write ends a motion and lets its token go uncompleted. A track's time comes from
 * its owner's clock, which may run at another rate than the store. Released tracks are reused,
 * which is why handles and epochs matter.
 */
#include "tarn-motion/store/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "tarn-motion/looping.h"

namespace tarn {
namespace {

std::vector<TokenDone> tokens(const MotionStore& s) {
  std::vector<TokenDone> out;
  // Reads the events as they stand now; a token raised between steps is still there after the next
  // step and gone after the one behind it.
  for (const MotionEvent& e : s.events()) {
    if (auto* t = std::get_if<TokenDone>(&e)) out.push_back(*t);
  }
  return out;
}

MotionRequest spring_request(float d = 0.3f, float b = 0.0f, std::uint64_t token = 0) {
  MotionRequest r = MotionRequest::spring(d, b);
  r.token = token;
  return r;
}

float value_at(const MotionStore& s, std::uint32_t track, std::uint32_t lane = 0) {
  // The owner's clock may run at its own rate, so the sample is taken at track_time; s.time()
  // would read a slowed track too far along.
  return s.sample_lane(s.first_lane(track) + lane, s.track_time(track))[0];
}

float velocity_at(const MotionStore& s, std::uint32_t track, std::uint32_t lane = 0) {
  return s.sample_lane(s.first_lane(track) + lane, s.track_time(track))[1];
}

// Steps the store every 1/60 s until `until`; the tokens let go meanwhile.
std::vector<TokenDone> run(MotionStore& s, double until) {
  std::vector<TokenDone> seen;
  // `until` is an absolute store time. The last step is cut short to land on it exactly, and if it
  // has passed already nothing is stepped.
  for (double t = s.time(); t < until;) {
    t = std::min(t + 1.0 / 60.0, until);
    s.advance_time(t);
    s.step();
    for (const TokenDone& d : tokens(s))
      seen.push_back(d);
  }
  return seen;
}

TEST(MotionStoreTracks, LaneCountMismatchStops) {
  MotionStore s;
  const float four[] = {1, 2, 3, 4};
  const float two[] = {1, 2};
  s.open_track(3, 7, ValueKind::Geometry, four);
  // The lane count is fixed by the first open. The failing call runs in a child process, so `s`
  // here stays as it was.
  EXPECT_DEATH(s.open_track(3, 7, ValueKind::Geometry, two),
               "\tproperty PropId\\(7\\) of NodeId\\(3\\) was created with 4 lanes, used with 2");
  EXPECT_DEATH(s.open_track(4, 7, ValueKind::Geometry, {}), "n > 0 && n <= MAX_LANES");
}

TEST(MotionStoreTracks, OpenReleaseAndReuse) {
  MotionStore s;
  const float a[] = {1, 2};
  const float b[] = {5, 6};
  std::uint32_t t = s.open_track(1, 3, ValueKind::Geometry, a);
  // Opening an open track returns it and ignores the new values, so lane 0 stays 1 and does not
  // become 5.
  EXPECT_EQ(s.open_track(1, 3, ValueKind::Geometry, b), t);
  EXPECT_EQ(s.lane_values(t)[0], 1.0f);
  std::uint32_t lane = s.first_lane(t);
  std::uint32_t epoch = s.epoch(t);
  // Done by hand, letting go is two calls, the owner's link first and then the lanes;
  // release_owner below does it for all of an owner's tracks.
  s.unlink_owner(1, t);
  s.release_lanes(t);
  std::uint32_t again = s.open_track(2, 3, ValueKind::Geometry, b);
  EXPECT_EQ(again, t);
  EXPECT_EQ(s.first_lane(again), lane);
  // Track index and lanes come back unchanged, so the raised epoch is what tells the new life from
  // the old.
  EXPECT_EQ(s.epoch(again), epoch + 1);
  const float four[] = {0, 0, 0, 0};
  std::uint32_t wide = s.open_track(2, 4, ValueKind::Geometry, four);
  EXPECT_NE(s.first_lane(wide), lane);

  for (PropId p : {10, 11, 12})
    s.set_scalar(9, p, ValueKind::Fraction, 1.0f);
  s.release_owner(9);
  for (PropId p : {10, 11, 12})
    EXPECT_FALSE(s.has_track(9, p));
  EXPECT_FALSE(s.owner_is_moving(9));
}

// A property no owner holds a track of is answered for every owner at
// once; the answer follows each track that opens and goes, the properties
// past the counted ones sharing theirs.
TEST(MotionStoreTracks, MayHoldFollowsTheTracksOfAProperty) {
  MotionStore s;
  std::uint32_t first = kNone;
  // Steps run in order on one store, each building on the last. Properties up to 126 are answered
  // one by one; 127 and up share an answer, so opening 400 makes 127 true as well. True therefore
  // means a track may exist, false that none does.
  const struct {
    const char* step;
    std::function<void()> act;
    std::vector<std::pair<PropId, bool>> want;
  } kSteps[] = {
      {"empty", [] {}, {{0, false}, {79, false}, {127, false}, {300, false}}},
      {"two owners open 79",
       [&] {
         first = s.set_scalar(1, 79, ValueKind::Scale, 1.0f).track;
         s.set_scalar(2, 79, ValueKind::Scale, 1.0f);
       },
       {{79, true}, {78, false}, {80, false}}},
      {"one written again", [&] { s.set_scalar(1, 79, ValueKind::Scale, 0.5f); }, {{79, true}}},
      {"one let go",
       [&] {
         s.unlink_owner(1, first);
         s.release_lanes(first);
       },
       {{79, true}}},
      {"the other owner let go", [&] { s.release_owner(2); }, {{79, false}}},
      {"a property past the counted ones",
       [&] { s.set_scalar(3, 400, ValueKind::Fraction, 1.0f); },
       {{400, true}, {127, true}, {126, false}}},
      {"its owner let go", [&] { s.release_owner(3); }, {{400, false}, {127, false}}},
  };
  for (const auto& step : kSteps) {
    step.act();
    for (const auto& [prop, held] : step.want)
      EXPECT_EQ(s.may_hold(prop), held) << step.step << ", property " << prop;
  }
}

TEST(MotionStoreTracks, RestingSetAndStaleHandles) {
  MotionStore s;
  std::uint32_t t = s.set_scalar(1, 0, ValueKind::Fraction, 0.0f).track;
  const float one[] = {1.0f};
  s.animate(t, one, spring_request(0.3f, 0.0f, 77));
  s.advance_time(0.3);
  s.step();
  const float goal[] = {1.0f};
  EXPECT_FALSE(s.is_resting_at(t, goal));  // at or near its goal, still active
  const float nan[] = {std::nanf("")};
  EXPECT_FALSE(s.is_resting_at(t, nan));

  // Taken before the write and the new request, so by the time it is used below the track has
  // moved on and the store must refuse it.
  TrackHandle old = s.handle(t);
  const float half[] = {0.5f};
  s.set_lanes(t, half);
  auto done = tokens(s);
  ASSERT_EQ(done.size(), 1u);
  // The direct write cuts the motion short: its token comes back uncompleted.
  EXPECT_FALSE(done[0].completed);
  EXPECT_EQ(done[0].token, 77u);
  // The opening write has left the list with the step above, so only set_lanes is on it.
  ASSERT_EQ(s.set_list().size(), 1u);
  EXPECT_EQ(s.set_list()[0].track, t);
  EXPECT_TRUE(s.is_resting_at(t, half));

  s.animate(t, one, spring_request());
  float out[1];
  float vel[1];
  EXPECT_FALSE(s.track_goals(old, out));
  EXPECT_FALSE(s.sample_track(old, out, vel));
  EXPECT_TRUE(s.track_goals(s.handle(t), out));
}

TEST(MotionStoreLanes, InheritRequestsAndTokens) {
  MotionStore s;
  std::uint32_t t = s.set_scalar(1, 0, ValueKind::Fraction, 1.0f).track;
  s.step();
  const float same[] = {1.0f};
  // The lane already rests on 1, so nothing starts, animate returns false and the token completes
  // at once.
  EXPECT_FALSE(s.animate(t, same, spring_request(0.3f, 0, 5)));
  auto done = tokens(s);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].completed);
  EXPECT_EQ(done[0].token, 5u);

  const float zero[] = {0.0f};
  EXPECT_TRUE(s.animate(t, zero, spring_request(0.3f, 0, 6)));
  s.step();
  // Same goal as the running motion: it goes on undisturbed, but token 7 takes the place of 6,
  // which is let go uncompleted.
  EXPECT_FALSE(s.animate(t, zero, spring_request(0.3f, 0, 7)));
  done = tokens(s);
  ASSERT_EQ(done.size(), 2u);  // token 5 stays through the step after it
  EXPECT_EQ(done[1].token, 6u);
  EXPECT_FALSE(done[1].completed);
  std::vector<TokenDone> later = run(s, 2.0);
  ASSERT_FALSE(later.empty());
  EXPECT_EQ(later.back().token, 7u);
  EXPECT_TRUE(later.back().completed);
  EXPECT_FALSE(s.is_active(t));
  EXPECT_EQ(s.lane_values(t)[0], 0.0f);
}

TEST(MotionStoreLanes, InheritTouchesOnlyChangedLanes) {
  MotionStore s;
  std::uint32_t t = s.set_vec4(1, 1, ValueKind::Geometry, {0, 0, 10, 10}).track;
  const float goals[] = {50, 60, 70, 80};
  s.animate(t, goals, spring_request());
  run(s, 0.1);
  MotionSegment lane0 = s.main_segment(s.first_lane(t));
  const float changed[] = {50, 60, 99, 80};
  s.animate(t, changed, spring_request());
  // Lane 0 has the goal it had, so its motion keeps the old start; lane 2 goes from 70 to 99 and
  // starts anew at the present time.
  EXPECT_EQ(s.main_segment(s.first_lane(t)).start, lane0.start);
  EXPECT_EQ(s.main_segment(s.first_lane(t) + 2).start, s.time());
}

TEST(MotionStoreLanes, DelayedStepsRunOnSchedule) {
  MotionStore s;
  std::uint32_t t = s.set_scalar(1, 3, ValueKind::Scale, 0.0f).track;
  MotionRequest r = MotionRequest::with_spec(MotionSpec::eased(1.0f, Easing{LinearEase{}}));
  r.delay = 0.25f;
  const float ten[] = {10.0f};
  s.animate(t, ten, r);
  // While the delay runs the lane still aims at 0; goal_scalar and track_goals already report the
  // 10 that is waiting.
  EXPECT_EQ(s.lane_goal(s.first_lane(t)), 0.0f);
  EXPECT_EQ(s.goal_scalar(1, 3), 10.0f);
  float g[1];
  s.track_goals(s.handle(t), g);
  EXPECT_EQ(g[0], 10.0f);
  EXPECT_EQ(s.next_wake(), std::optional<double>(0.25));

  // A later request replaces the waiting step.
  const float eight[] = {8.0f};
  s.animate(t, eight, r);
  EXPECT_EQ(s.goal_scalar(1, 3), 8.0f);

  // The first step after the due time comes 0.05 s late: the motion has
  // already run for 0.05 s.
  s.advance_time(0.30);
  s.step();
  // Linear from 0 to 8 in one second, started at 0.25 and read at 0.30: 8 * 0.05 = 0.4. Counting
  // from the late step would read 0.
  EXPECT_NEAR(s.lane_values(t)[0], 8.0f * 0.05f, 1e-4);
}

TEST(MotionStoreLanes, AdditiveChainCollapsesContinuously) {
  MotionStore s;
  std::uint32_t t = s.set_scalar(1, 3, ValueKind::Scale, 0.0f).track;
  MotionRequest r = MotionRequest::with_spec(MotionSpec::eased(0.5f, Easing{kEaseInOut}));
  std::uint32_t lane = s.first_lane(t);
  // Each eased request is laid over the ones still running: the second gives a blend length of 1,
  // the eighth 7. The ninth folds the whole chain into one segment, length 0, without a jump in
  // value or velocity.
  for (int i = 1; i <= 9; ++i) {
    if (i == 9) {
      auto before = s.sample_lane(lane, s.time());
      const float g[] = {static_cast<float>(i * 10)};
      s.animate(t, g, r);
      auto after = s.sample_lane(lane, s.time());
      EXPECT_EQ(s.blend_len(lane), 0u);
      EXPECT_NEAR(after[0], before[0], 1e-3);
      EXPECT_NEAR(after[1], before[1], 1e-2);
      break;
    }
    const float g[] = {static_cast<float>(i * 10)};
    s.animate(t, g, r);
    // The first retarget of a resting lane becomes its main segment.
    EXPECT_EQ(s.blend_len(lane), static_cast<std::uint32_t>(i - 1));
    s.advance_time(s.time() + 0.01);
  }
}

TEST(MotionStoreLanes, DecayJumpAndReducedMotion) {
  MotionStore s;
  std::uint32_t t = s.set_scalar(1, 2, ValueKind::Geometry, 10.0f).track;
  MotionRequest decay = MotionRequest::with_spec(MotionSpec::decay(4));
  decay.velocity_mode = VelocityMode::Given;
  decay.velocity = 300;
  // A decay finds its own goal and ignores the one passed in: 10 + 300 / 4 = 85.
  const float ignored[] = {-1000.0f};
  s.animate(t, ignored, decay);
  EXPECT_EQ(s.lane_goal(s.first_lane(t)), 85.0f);
  decay.velocity = 0;
  s.animate(t, ignored, decay);
  EXPECT_TRUE(s.main_segment(s.first_lane(t)).settled());

  // With reduced motion the geometry spring arrives at once, the fraction becomes a 0.18 s ease,
  // and a decay stays a decay.
  s.set_reduce_motion(true);
  std::uint32_t offset = s.set_scalar(2, 2, ValueKind::Geometry, 0.0f).track;
  const float hundred[] = {100.0f};
  s.animate(offset, hundred, spring_request());
  EXPECT_EQ(value_at(s, offset), 100.0f);
  std::uint32_t opacity = s.set_scalar(2, 0, ValueKind::Fraction, 0.0f).track;
  const float one[] = {1.0f};
  s.animate(opacity, one, spring_request());
  EXPECT_EQ(s.last_spec(s.first_lane(opacity)).kind, MotionSpecKind::Eased);
  EXPECT_EQ(s.nominal_end(opacity), s.time() + 0.18f);
  decay.velocity = 50;
  s.animate(offset, ignored, decay);
  EXPECT_EQ(s.last_spec(s.first_lane(offset)).kind, MotionSpecKind::Decay);
}

TEST(MotionStoreLanes, ReplaceMidFlightKeepsPositionAndVelocity) {
  for (float bounce : {0.4f, 0.0f, -0.5f}) {
    MotionStore s;
    s.retarget_stats() = RetargetStats{};
    std::uint32_t t = s.set_vec2(1, 2, ValueKind::Geometry, 0, 0).track;
    const float first[] = {100, -40};
    s.animate(t, first, spring_request(0.5f, bounce));
    run(s, 0.2);
    float x = value_at(s, t), v = velocity_at(s, t);
    const float second[] = {-60, 20};
    s.animate(t, second, spring_request(0.3f, bounce));
    EXPECT_NEAR(value_at(s, t), x, 1e-3) << bounce;
    EXPECT_NEAR(velocity_at(s, t), v, 1e-2) << bounce;
    // Only the second request meets moving lanes, two of them; the first started from rest and is
    // not counted.
    EXPECT_EQ(s.retarget_stats()->lanes, 2u);
    EXPECT_LT(s.retarget_stats()->max_velocity_error, 1e-2);
    run(s, 5.0);
    EXPECT_FALSE(s.is_active(t));
    EXPECT_EQ(s.lane_values(t)[0], -60.0f);
    EXPECT_EQ(s.lane_values(t)[1], 20.0f);
  }
}

TEST(MotionStoreClock, OwnerRateKeepsCurveAndSharesClocks) {
  MotionStore s;
  std::uint32_t t = s.set_scalar(1, 3, ValueKind::Scale, 0.0f).track;
  const float one[] = {1.0f};
  s.animate(t, one, MotionRequest::with_spec(MotionSpec::eased(0.4f, Easing{LinearEase{}})));
  run(s, 0.2);
  float before = s.lane_values(t)[0];
  // Half of the 0.4 s curve is left at 0.2. At rate 0.5 those 0.2 s take 0.4, so the end moves to
  // 0.6: still active at 0.55, done by 0.62.
  s.set_owner_rate(1, 0.5f);
  EXPECT_NEAR(value_at(s, t), before, 1e-6);
  run(s, 0.55);
  EXPECT_TRUE(s.is_active(t));
  run(s, 0.62);
  EXPECT_FALSE(s.is_active(t));

  // Owners with equal rates share one clock, and `users` counts them; an owner set back to 1
  // leaves it.
  s.set_owner_rate(2, 0.5f);
  ASSERT_EQ(s.owner_clock(1), s.owner_clock(2));
  std::uint32_t shared = s.owner_clock(1);
  EXPECT_EQ(s.clocks()[shared].users, 2u);
  s.set_owner_rate(1, 1.0f);
  EXPECT_EQ(s.clocks()[shared].users, 1u);
  s.set_owner_rate(2, 1.0f);
  s.set_owner_rate(3, 0.25f);
  EXPECT_EQ(s.owner_clock(3), shared);  // the freed index is reused

  // A negative rate counts as 0; NaN and infinity both end on clock 0.
  s.set_owner_rate(4, -3.0f);
  EXPECT_EQ(s.owner_rate(4), 0.0f);
  s.set_owner_rate(4, std::nanf(""));
  EXPECT_EQ(s.owner_clock(4), 0u);
  s.set_owner_rate(4, INFINITY);
  EXPECT_EQ(s.owner_clock(4), 0u);
}

TEST(MotionStoreClock, FrozenOwnerAndWakeTimes) {
  MotionStore s;
  std::uint32_t t = s.set_scalar(1, 3, ValueKind::Scale, 0.0f).track;
  const float one[] = {1.0f};
  s.animate(t, one, spring_request(1.0f));
  run(s, 0.1);
  s.set_owner_rate(1, 0.0f);
  s.step();
  float frozen = s.lane_values(t)[0];
  // At rate 0 the track's clock stands still, so nothing counts as animating although the spring
  // has not arrived.
  EXPECT_FALSE(s.is_animating());
  run(s, 1.0);
  EXPECT_EQ(s.lane_values(t)[0], frozen);

  MotionStore w;
  w.advance_time(10.2);
  std::uint32_t d = w.set_scalar(5, 3, ValueKind::Scale, 0.0f).track;
  MotionRequest r = spring_request();
  r.delay = 0.3f;
  w.animate(d, one, r);
  EXPECT_NEAR(*w.next_wake(), 10.5, 1e-6);

  MotionStore c;
  c.advance_time(10.0);
  c.set_owner_rate(6, 2.0f);
  c.advance_time(12.0);  // the private clock reads 14.0
  c.advance_time(10.2);  // back to 10.2: the clock reads 14.0 - 3.6 = 10.4
  std::uint32_t k = c.set_scalar(6, 3, ValueKind::Scale, 0.0f).track;
  r.delay = 0.4f;
  c.animate(k, one, r);
  // The step is due when the private clock reads 10.4 + 0.4 = 10.8; at rate 2 that takes the store
  // 0.2 s.
  EXPECT_NEAR(*c.next_wake(), 10.2 + 0.2, 1e-6);
}

TEST(MotionStoreStep, ListsAndEventAging) {
  MotionStore s;
  std::uint32_t t = s.set_scalar(1, 0, ValueKind::Fraction, 0.0f).track;
  EXPECT_EQ(s.step(), 0u);
  ASSERT_EQ(s.changed().size(), 1u);  // only the directly set track

  const float one[] = {1.0f};
  s.animate(t, one, spring_request());
  EXPECT_EQ(s.started().size(), 1u);
  s.step();
  // The started list lives through one step as previous_started and is empty after the second.
  EXPECT_EQ(s.previous_started().size(), 1u);
  s.step();
  EXPECT_TRUE(s.previous_started().empty());

  const float half[] = {0.5f};
  std::uint32_t u = s.set_scalar(2, 0, ValueKind::Fraction, 0.0f).track;
  s.animate(u, one, spring_request(0.3f, 0, 9));
  s.set_lanes(u, half);  // lets token 9 go between steps
  s.step();
  EXPECT_EQ(tokens(s).size(), 1u);
  s.step();
  EXPECT_TRUE(tokens(s).empty());
}

TEST(MotionStoreStep, ShiftStartedMovesEachTrackOnce) {
  MotionStore s;
  std::uint32_t t = s.set_scalar(1, 3, ValueKind::Scale, 0.0f).track;
  const float one[] = {1.0f};
  const float two[] = {2.0f};
  const float three[] = {3.0f};
  s.animate(t, one, spring_request());
  TrackHandle h1 = s.handle(t);
  s.animate(t, two, spring_request());
  TrackHandle h2 = s.handle(t);
  s.animate(t, three, spring_request());
  TrackHandle h3 = s.handle(t);
  double start = s.main_segment(s.first_lane(t)).start;
  // The current handle stands between two older ones of the same track. The start must move by 0.5
  // once, not by 1.5 for three handles.
  const TrackHandle handles[] = {h1, h3, h2};
  s.shift_started(handles, 0.5);
  EXPECT_EQ(s.main_segment(s.first_lane(t)).start, start + 0.5);
}

TEST(MotionStoreTyped, WritesReadsAndOffsets) {
  MotionStore s;
  std::uint32_t t = s.set_scalar(1, 0, ValueKind::Fraction, 0.5f).track;
  s.step();
  std::uint32_t epoch = s.epoch(t);
  // Writing the value already held leaves no trace: no change reported, no entry on the set list,
  // the same epoch.
  TypedWrite same = s.set_scalar(1, 0, ValueKind::Fraction, 0.5f);
  EXPECT_FALSE(same.changed);
  EXPECT_TRUE(s.set_list().empty());
  EXPECT_EQ(s.epoch(t), epoch);

  // A rect is kept as its edges, so the last two lanes are 10 + 30 = 40 and 20 + 40 = 60;
  // goal_rect turns them back into a size.
  TypedWrite rect = s.set_rect(1, 1, ValueKind::Geometry, {10, 20, 30, 40});
  EXPECT_EQ(s.lane_values(rect.track)[2], 40.0f);
  EXPECT_EQ(s.lane_values(rect.track)[3], 60.0f);
  EXPECT_EQ(*s.goal_rect(1, 1), (Rect{10, 20, 30, 40}));

  // Equal numbers end up as different lane values, so the two calls are not interchangeable.
  TypedWrite fill = s.set_fill_color(1, 0.5f, 0.5f, 0.5f, 1.0f);
  TypedWrite lin = s.set_color(1, 64, ValueKind::Color, {0.5f, 0.5f, 0.5f, 1.0f});
  EXPECT_NE(s.lane_values(fill.track)[0], s.lane_values(lin.track)[0]);

  // Starts on its goal with only a velocity: it swings out along x and comes back to exactly 0.
  TrackHandle kick = s.kick_vec2(2, 2, ValueKind::Geometry, 0, 0, 300, 0, spring_request(0.4f));
  run(s, 0.05);
  EXPECT_GT(s.lane_values(kick.track)[0], 0.0f);
  run(s, 5.0);
  EXPECT_EQ(s.lane_values(kick.track)[0], 0.0f);

  std::uint32_t m = s.set_scalar(3, 3, ValueKind::Scale, 0.0f).track;
  const float hundred[] = {100.0f};
  s.animate(m, hundred, MotionRequest::with_spec(MotionSpec::eased(1.0f, Easing{LinearEase{}})));
  // Store time was 5.0 when the motion began, so 5.5 is halfway and x is about 50. The offset
  // shifts value and goal together, to 55 and 105, and leaves the speed alone.
  run(s, 5.5);
  float x = value_at(s, m), v = velocity_at(s, m);
  const float five[] = {5.0f};
  s.offset_track(m, five);
  EXPECT_EQ(s.lane_goal(s.first_lane(m)), 105.0f);
  EXPECT_FLOAT_EQ(value_at(s, m), x + 5.0f);
  EXPECT_EQ(velocity_at(s, m), v);
}

// A write that opens its track leaves it as a write over an open one
// would: at rest on the values, counted once, on the set list once, also
// in a block that moved and kept chains in its last life.
TEST(MotionStoreTyped, AWriteOpensItsTrackAtRestOnTheValues) {
  for (const bool reused : {false, true}) {
    SCOPED_TRACE(reused ? "reused block" : "new block");
    MotionStore s;
    if (reused) {
      std::uint32_t old = s.set_vec2(5, 2, ValueKind::Geometry, 0, 0).track;
      const float far[] = {100, 50};
      MotionRequest eased = MotionRequest::with_spec(MotionSpec::eased(1.0f, Easing{LinearEase{}}));
      // Leaves behind what a reused block could wrongly carry over: a motion under way, a second
      // request after it, and a step still waiting for its delay.
      s.animate(old, far, eased);
      s.animate(old, far, spring_request(0.3f, 0.2f));
      MotionRequest later = spring_request();
      later.delay = 0.5f;
      const float back[] = {7, 8};
      s.animate(old, back, later);
      s.release_owner(5);
    }
    // Clears the set list, so the write below is the one entry on it.
    s.step();
    TypedWrite w = s.set_vec2(1, 2, ValueKind::Geometry, 3, 4);
    EXPECT_TRUE(w.changed);
    const float at[] = {3, 4};
    EXPECT_TRUE(s.is_resting_at(w.track, at));
    EXPECT_EQ(s.set_count(w.track), 1u);
    ASSERT_EQ(s.set_list().size(), 1u);
    EXPECT_EQ(s.set_list()[0], w.handle());
    EXPECT_FALSE(s.is_active(w.track));
    EXPECT_EQ(s.token(w.track), 0u);
    for (std::uint32_t i = 0; i < 2; ++i) {
      const std::uint32_t lane = s.first_lane(w.track) + i;
      EXPECT_EQ(s.lane_goal(lane), at[i]);
      EXPECT_EQ(s.final_goal(lane), at[i]);
      EXPECT_EQ(s.lane_velocities(w.track)[i], 0.0f);
      EXPECT_EQ(s.blend_len(lane), 0u);
      EXPECT_TRUE(s.main_segment(lane).settled());
      EXPECT_EQ(s.last_spec(lane), MotionSpec::jump());
    }
  }
}

TEST(MotionStoreTyped, VisualMotionOfAnOwner) {
  MotionStore s;
  LoopRegistry loops;
  std::uint32_t opacity = s.set_scalar(1, 0, ValueKind::Fraction, 0.0f).track;
  const float one[] = {1.0f};
  s.animate(opacity, one, spring_request());
  // A fade alone does not count as visual motion; a moving rect does, and so does a loop unless
  // the second argument is true.
  EXPECT_FALSE(s.owner_visual_moving(1, false, loops));
  std::uint32_t frame = s.set_rect(1, 1, ValueKind::Geometry, {0, 0, 10, 10}).track;
  const float wide[] = {0, 0, 20, 10};
  s.animate(frame, wide, spring_request());
  EXPECT_TRUE(s.owner_visual_moving(1, false, loops));

  LoopSpec spin{Spin{}, 1.0, 0.0};
  const LoopElement elements[] = {{5, &spin}};
  loops.sync_elements(elements, s, {0, 0, 1}, {});
  EXPECT_TRUE(s.owner_visual_moving(5, false, loops));
  EXPECT_FALSE(s.owner_visual_moving(5, true, loops));
}

// An owner moves while one of its tracks is active, whatever opened,
// settled, set or released its tracks, and the active tracks name it.
TEST(MotionStoreTyped, AnOwnerMovesWhileOneOfItsTracksIsActive) {
  constexpr NodeId kFar = NodeId{1} << 40;
  const float one[] = {1.0f};
  // The track is first put at rest on 0, so each call starts a fresh motion from 0 to 1.
  const auto animate = [&](MotionStore& s, NodeId owner, PropId prop, float duration) {
    const std::uint32_t t = s.set_scalar(owner, prop, ValueKind::Fraction, 0.0f).track;
    s.animate(t, one, spring_request(duration));
    return t;
  };
  struct Case {
    const char* name;
    std::function<void(MotionStore&)> steps;
    std::vector<NodeId> moving;
  };
  const std::vector<Case> cases = {
      {"nothing opened", [](MotionStore&) {}, {}},
      {"set at once", [](MotionStore& s) { s.set_scalar(1, 0, ValueKind::Fraction, 1.0f); }, {}},
      {"one track moving", [&](MotionStore& s) { animate(s, 1, 0, 0.3f); }, {1}},
      {"one of two tracks settled",
       [&](MotionStore& s) {
         // At 1.0 the 0.2 s spring has long arrived, while the 2 s one is still about 0.18 from
         // its goal; the cases below rely on the same gap.
         animate(s, 1, 0, 0.2f);
         animate(s, 1, 1, 2.0f);
         run(s, 1.0);
       },
       {1}},
      {"both tracks settled",
       [&](MotionStore& s) {
         animate(s, 1, 0, 0.2f);
         animate(s, 1, 1, 0.3f);
         run(s, 3.0);
       },
       {}},
      {"set again while moving",
       [&](MotionStore& s) {
         animate(s, 1, 0, 0.3f);
         s.set_scalar(1, 0, ValueKind::Fraction, 0.5f);
       },
       {}},
      {"a moving track released",
       [&](MotionStore& s) {
         const std::uint32_t t = animate(s, 1, 0, 0.3f);
         s.unlink_owner(1, t);
         s.release_lanes(t);
       },
       {}},
      {"one owner released, another kept",
       [&](MotionStore& s) {
         animate(s, 1, 0, 0.3f);
         animate(s, 1, 1, 0.3f);
         animate(s, 2, 0, 0.3f);
         s.release_owner(1);
       },
       {2}},
      {"a released track reopened for another owner",
       [&](MotionStore& s) {
         animate(s, 1, 0, 0.3f);
         s.release_owner(1);
         animate(s, 2, 0, 0.3f);
       },
       {2}},
      {"an owner past the dense ids", [&](MotionStore& s) { animate(s, kFar, 0, 0.3f); }, {kFar}},
      {"the first of two owners settled",
       [&](MotionStore& s) {
         // This case and the next swap which owner settles, so the order in which they started
         // must not matter.
         animate(s, 1, 0, 0.2f);
         animate(s, 2, 0, 2.0f);
         run(s, 1.0);
       },
       {2}},
      {"the second of two owners settled",
       [&](MotionStore& s) {
         animate(s, 1, 0, 2.0f);
         animate(s, 2, 0, 0.2f);
         run(s, 1.0);
       },
       {1}},
      {"three owners down to the one with two tracks",
       [&](MotionStore& s) {
         animate(s, kFar, 0, 0.2f);
         animate(s, 2, 0, 2.0f);
         animate(s, 1, 0, 0.2f);
         animate(s, 2, 1, 2.0f);
         run(s, 1.0);
       },
       {2}},
      {"two owners moving again after one settled",
       [&](MotionStore& s) {
         animate(s, 1, 0, 0.2f);
         animate(s, 2, 0, 2.0f);
         run(s, 1.0);
         animate(s, kFar, 0, 0.3f);
       },
       {2, kFar}},
      // 1 and 65 share their low six bits.
      {"an owner sharing a moving owner's low bits",
       [&](MotionStore& s) { animate(s, 65, 0, 0.3f); },
       {65}},
      {"the first of two owners sharing their low bits settled",
       [&](MotionStore& s) {
         animate(s, 1, 0, 0.2f);
         animate(s, 65, 0, 2.0f);
         run(s, 1.0);
       },
       {65}},
      {"both owners sharing their low bits settled, another moving",
       [&](MotionStore& s) {
         animate(s, 1, 0, 0.2f);
         animate(s, 65, 0, 0.3f);
         animate(s, 2, 0, 2.0f);
         run(s, 1.0);
       },
       {2}},
  };
  for (const Case& c : cases) {
    MotionStore s;
    c.steps(s);
    // Owners that should be at rest are asked too, so a false yes is caught as well as a missed
    // one.
    for (const NodeId owner : {NodeId{1}, NodeId{2}, NodeId{65}, kFar}) {
      const bool want = std::ranges::find(c.moving, owner) != c.moving.end();
      EXPECT_EQ(s.owner_is_moving(owner), want) << c.name << ": owner " << owner;
      // A second route to the same answer: the list of active tracks must agree with the query by
      // owner.
      const bool named = std::ranges::any_of(
          s.active_tracks(), [&](std::uint32_t t) { return s.owner_of(t) == owner; });
      EXPECT_EQ(named, want) << c.name << ": owner " << owner;
    }
  }
}

std::vector<NodeId> noted(const MotionStore& s) {
  // An owner may be noted more than once, so the ids are sorted and reduced to one each before
  // they are compared.
  std::vector<NodeId> ids = s.owner_changes().ids();
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// Every change of what a track holds names its owner until the reader
// clears the list; a store nobody has read reports every owner.
TEST(MotionStoreOwnerChanges, EveryChangeOfATrackNamesItsOwner) {
  MotionStore s;
  EXPECT_TRUE(s.owner_changes().all()) << "never read";
  const float one[] = {1};
  const std::uint32_t still = s.open_track(1, 0, ValueKind::Fraction, one);
  const std::uint32_t moving = s.set_scalar(2, 0, ValueKind::Fraction, 0.0f).track;
  s.step();
  s.owner_changes().clear();

  s.step();
  EXPECT_TRUE(noted(s).empty()) << "a step that moves nothing";
  EXPECT_FALSE(s.owner_changes().all());

  struct Case {
    const char* change;
    std::function<void()> make;
    std::vector<NodeId> owners;
  };
  const float three[] = {3};
  // The cases share one store and their order counts. Owner 1 is let go last because earlier cases
  // write to `still`; owner 2 keeps moving after its case, so a step in a later case would name it
  // too.
  const std::vector<Case> cases = {
      {"opened", [&] { s.open_track(3, 0, ValueKind::Fraction, one); }, {3}},
      {"written", [&] { s.set_lanes(still, three); }, {1}},
      {"offset", [&] { s.offset_track(still, three); }, {1}},
      {"moving at each step",
       [&] {
         s.animate(moving, one, spring_request());
         s.advance_time(s.time() + 0.05);
         s.step();
       },
       {2}},
      {"let go", [&] { s.release_owner(1); }, {1}},
  };
  for (const Case& c : cases) {
    s.owner_changes().clear();
    c.make();
    EXPECT_EQ(noted(s), c.owners) << c.change;
  }
}

TEST(MotionStoreOwnerChanges, AListPastItsLimitReportsEveryOwner) {
  MotionStore s;
  s.owner_changes().clear();
  const float one[] = {1};
  for (NodeId id = 1; id <= 5000; ++id)
    s.open_track(id, 0, ValueKind::Fraction, one);
  // With 5000 owners the list gives up on names: `all` is true and `ids` is empty. A reader must
  // ask `all` first, or the empty list looks like no change.
  EXPECT_TRUE(s.owner_changes().all());
  EXPECT_TRUE(s.owner_changes().ids().empty());
}

}  // namespace
}  // namespace tarn
