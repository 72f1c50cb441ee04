/*
 * Runs the group-rest value, the shadow-motion query and the flight registry against a real Scene,
 * with time moved by hand so that results repeat. Group rest is an animated value that stands at 1
 * when nobody sets it. A flight draws an element away from its place: the offset comes from the
 * flight's start, the sampled place and the travel value kept in the scene. Tests therefore set or
 * step the scene first and then sample the registry.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/motion/flights.h"
#include "tarn/runtime/motion/props.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

constexpr PropId kGroupRest = prop_of(MotionChannel::GroupRest);

constexpr NodeId kOwner = 42;

struct SceneFixture {
  SceneFixture() { add(kOwner, Rect{0, 0, 10, 10}); }
  void add(NodeId id, Rect frame) {
    NodeInit init;
    init.frame = frame;
    scene.insert_node(id, std::nullopt, init, PresenceRecord{}, 0);
  }
  // Each frame moves the clock before it steps, so the step works with the new time. Half a second
  // is about 30 frames.
  void run_for(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60.0) {
      now += 1.0 / 60.0;
      scene.advance_time(now);
      scene.step();
    }
  }
  // Needs an existing track: the result of find goes straight to lane_values without a check.
  [[nodiscard]] float group_rest() const {
    const MotionStore& s = scene.store();
    return s.lane_values(s.find(kOwner, kGroupRest))[0];
  }
  Scene scene;
  double now = 0;
};

// A duration of 1e-6 counts as a jump, so the value is there before any frame runs, although the
// last argument, the instant flag, is false.
TEST(GroupRest, JumpPairSetsAtOnceWithoutTheInstantFlag) {
  SceneFixture f;
  EXPECT_FALSE(set_group_rest(f.scene, kOwner, 0.25f, std::nullopt, 1e-6f, 0.0f, false));
  EXPECT_EQ(f.group_rest(), 0.25f);
  EXPECT_FALSE(f.scene.store().is_moving(kOwner, kGroupRest));
}

// With no track yet, the animation starts from the resting value 1 and not from the goal, so 1 is
// still read right after the call.
TEST(GroupRest, FirstValueAnimatesFromRestAndARepeatStartsNothing) {
  SceneFixture f;
  EXPECT_FALSE(set_group_rest(f.scene, kOwner, 0.5f, std::nullopt, 0.3f, 0.0f, false));
  const MotionStore& store = f.scene.store();
  EXPECT_EQ(f.group_rest(), 1.0f);
  EXPECT_EQ(store.goal_scalar(kOwner, kGroupRest), 0.5f);
  EXPECT_TRUE(store.is_moving(kOwner, kGroupRest));
  // Setting the goal that is already being approached must not start another animation; the count
  // of started ones stays the same.
  const std::size_t started = store.started().size();
  set_group_rest(f.scene, kOwner, 0.5f, std::nullopt, 0.3f, 0.0f, false);
  EXPECT_EQ(store.started().size(), started);
}

// Withdrawing takes two stages. set_group_rest animates from 0.5 back to 1 and returns true; the
// caller keeps that in returning_to_rest, and release_settled_group_rest later clears the flag and
// drops the track once the step events show that the value has settled.
TEST(GroupRest, WithdrawingReturnsToOneThenReleases) {
  auto rt = test::make_runtime();
  const std::uint32_t node = test::add_node(*rt, std::nullopt, "card");
  const NodeId id = rt->tree.nodes[node].node_id;
  // The scene node takes the tree node's id, which lets a settled event be matched to the tree
  // node that waits for it.
  rt->motion.scene.insert_node(id, std::nullopt, NodeInit{}, PresenceRecord{}, 0);
  set_group_rest(rt->motion.scene, id, 0.5f, std::nullopt, 1e-6f, 0.0f, false);

  const bool returning =
      set_group_rest(rt->motion.scene, id, std::nullopt, std::nullopt, 0.2f, 0.0f, false);
  ASSERT_TRUE(returning);
  rt->tree.nodes[node].returning_to_rest = returning;
  double now = 0;
  bool released = false;
  // The limit is 120 frames, two seconds for a return of 0.2, so a release that never comes ends
  // the loop and fails below instead of hanging.
  for (int frame = 0; frame < 120 && !released; ++frame) {
    now += 1.0 / 60.0;
    rt->motion.scene.advance_time(now);
    const SceneStep& step = rt->motion.scene.step();
    release_settled_group_rest(rt->tree, rt->motion.scene, step.events);
    released = !rt->tree.nodes[node].returning_to_rest;
  }
  EXPECT_TRUE(released);
  EXPECT_FALSE(rt->motion.scene.store().has_track(id, kGroupRest));
}

// At 1 there is nothing to animate, so the track goes within the call and false tells the caller
// not to wait. Withdrawing again with no track left is harmless and also gives false.
TEST(GroupRest, WithdrawingAValueStandingAtOneReleasesAtOnce) {
  SceneFixture f;
  set_group_rest(f.scene, kOwner, 1.0f, std::nullopt, 0.3f, 0.0f, true);
  ASSERT_TRUE(f.scene.store().has_track(kOwner, kGroupRest));
  EXPECT_FALSE(set_group_rest(f.scene, kOwner, std::nullopt, std::nullopt, 0.3f, 0.0f, false));
  EXPECT_FALSE(f.scene.store().has_track(kOwner, kGroupRest));
  EXPECT_FALSE(set_group_rest(f.scene, kOwner, std::nullopt, std::nullopt, 0.3f, 0.0f, false));
}

TEST(ShadowMotion, LiveTracksAndSetShadowValues) {
  SceneFixture f;
  EXPECT_FALSE(has_shadow_motion(f.scene.store(), kOwner));
  f.scene.set_scalar(kOwner, 92, ValueKind::Radius, 3.0f);
  EXPECT_TRUE(has_shadow_motion(f.scene.store(), kOwner));

  // A fresh scene, because property 92 already makes the answer true in the first one. IconTurn
  // differs from it: a value that is merely set does not count, a running animation does.
  SceneFixture g;
  g.scene.set_scalar(kOwner, prop_of(MotionChannel::IconTurn), ValueKind::Turn, 0.0f);
  EXPECT_FALSE(has_shadow_motion(g.scene.store(), kOwner));
  g.scene.animate_scalar(kOwner, prop_of(MotionChannel::IconTurn), ValueKind::Turn, 1.0f, 0.3f,
                         0.0f);
  EXPECT_TRUE(has_shadow_motion(g.scene.store(), kOwner));
}

Flight flight(NodeId owner, std::uint32_t sequence, Vec2 start = {}) {
  Flight f;
  f.owner = owner;
  f.sequence = sequence;
  f.start = start;
  return f;
}

// Declarations carry no owner, so they are never counted here.
std::size_t count_for(const FlightRegistry& r, NodeId owner) {
  return std::ranges::count_if(r.entries, [&](const FlightRegistryEntry& e) {
    if (const auto* f = std::get_if<Flight>(&e)) return f->owner == owner;
    if (const auto* m = std::get_if<FlightMarker>(&e)) return m->owner == owner;
    return false;
  });
}

// The registry keeps declarations, markers and flights in one list, and each command edits it by
// its own rule. Declarations are numbered from 1 in order of arrival, and a launch uses up the
// declaration with its number.
TEST(FlightRegistry, Commands) {
  namespace c = flight_command;
  FlightRegistry r;
  motion_flight_start(r, c::Declare{"card", 7});
  motion_flight_start(r, c::Declare{"row", 9});
  const auto table = motion_flight_start(r, c::Take{});
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->at("card").value, 7u);
  EXPECT_EQ(table->at("card").sequence, 1u);
  EXPECT_EQ(table->at("row").sequence, 2u);
  // Take copies the declarations into a table and leaves them in the list.
  EXPECT_EQ(r.entries.size(), 2u);

  motion_flight_start(r, c::Mark{5, true});
  // The flight takes the place of owner 5's marker, and its sequence 1 consumes "card".
  motion_flight_start(r, c::Launch{flight(5, 1)});
  EXPECT_EQ(count_for(r, 5), 1u);
  EXPECT_FALSE(motion_flight_start(r, c::Take{})->contains("card"));
  // No declaration has number 99, and owner 5 still ends up with a single entry.
  motion_flight_start(r, c::Launch{flight(5, 99)});
  EXPECT_EQ(count_for(r, 5), 1u);
  motion_flight_start(r, c::Mark{5, true});
  EXPECT_EQ(count_for(r, 5), 1u) << "a marker beside a flight";
  motion_flight_start(r, c::Mark{6, true});
  EXPECT_EQ(count_for(r, 6), 1u);
  motion_flight_start(r, c::Mark{6, false});
  EXPECT_EQ(count_for(r, 6), 0u);

  // Number 2 is "row", the last declaration left, so the table comes back empty.
  motion_flight_start(r, c::Cancel{2});
  EXPECT_TRUE(motion_flight_start(r, c::Take{})->empty());
  motion_flight_start(r, c::Declare{"late", 1});
  motion_flight_start(r, c::Mark{8, true});
  const NodeId live[] = {5};
  motion_flight_start(r, c::Retain{live});
  EXPECT_EQ(count_for(r, 5), 1u);
  EXPECT_EQ(count_for(r, 8), 0u);
  // Retain with no owners drops flights and markers but not declarations, so "late" is the one
  // entry that stays.
  motion_flight_start(r, c::Retain{});
  ASSERT_EQ(r.entries.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<FlightDeclaration>(r.entries[0]));
}

TEST(FlightOffsets, SamplingAndTravel) {
  SceneFixture f;
  FlightRegistry r;
  motion_flight_start(r, flight_command::Launch{flight(kOwner, 1, Vec2{100, 50})});
  EXPECT_EQ(flight_offset(std::get<Flight>(r.entries[0]), f.scene), (FlightOffset{0, 0, 0, 0}));

  // No travel value: the element is drawn at its place.
  EXPECT_EQ(flight_sample(r.entries, f.scene, kOwner, Vec2{10, 10}, 1),
            (std::array<float, 2>{0, 0}));
  EXPECT_EQ(std::get<Flight>(r.entries[0]).velocity, (Vec2{0, 0}));

  // The offset is (start - place) * (1 - travel). At travel 0 that is (100 - 10, 50 - 10) = (90,
  // 40); at travel 1, further down, it is zero.
  f.scene.set_vec2(kOwner, prop::kTravel, ValueKind::Scale, 0, 0);
  EXPECT_EQ(flight_sample(r.entries, f.scene, kOwner, Vec2{10, 10}, 1),
            (std::array<float, 2>{90, 40}));
  f.now = 0.5;
  f.scene.advance_time(f.now);
  // Velocity is the movement of the place between samples under the same key: x goes from 10 to 20
  // in 0.5 s, which gives 20 per second. The call under key 2 below leaves it untouched.
  flight_sample(r.entries, f.scene, kOwner, Vec2{20, 10}, 1);
  EXPECT_EQ(std::get<Flight>(r.entries[0]).velocity, (Vec2{20, 0}));
  f.scene.set_vec2(kOwner, prop::kTravel, ValueKind::Scale, 1, 1);
  EXPECT_EQ(flight_sample(r.entries, f.scene, kOwner, Vec2{20, 10}, 2),
            (std::array<float, 2>{0, 0}));
  EXPECT_EQ(std::get<Flight>(r.entries[0]).velocity, (Vec2{20, 0})) << "another key";
}

TEST(FlightOffsets, RetargetCarriesTheOffsetAsLead) {
  SceneFixture f;
  FlightRegistry r;
  motion_flight_start(r, flight_command::Launch{flight(kOwner, 1, Vec2{100, 0})});
  f.scene.set_vec2(kOwner, prop::kTravel, ValueKind::Scale, 0.5f, 0.5f);
  flight_sample(r.entries, f.scene, kOwner, Vec2{0, 0}, 1);
  EXPECT_EQ(flight_offset_with_lead(r, f.scene, kOwner), (std::array<float, 2>{50, 0}));
  // At travel 0.5 the drawn offset is 100 * 0.5 = 50. Retargeting stores it as the lead and stores
  // the remaining travel, 0.5, as the window over which the lead fades.
  const FlightOffset before = flight_retarget(r, f.scene, kOwner);
  EXPECT_EQ(before[0], 50.0f);
  const Flight& after = std::get<Flight>(r.entries[0]);
  EXPECT_EQ(after.lead, (Vec2{50, 0}));
  EXPECT_EQ(after.lead_window, (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(after.start, (Vec2{0, 0}));
  EXPECT_EQ(flight_offset_with_lead(r, f.scene, kOwner), (std::array<float, 2>{50, 0}))
      << "the drawn place does not jump";
  // The lead scales with remaining travel over window: 50 * 0.25 / 0.5 = 25.
  f.scene.set_vec2(kOwner, prop::kTravel, ValueKind::Scale, 0.75f, 0.75f);
  EXPECT_EQ(flight_offset_with_lead(r, f.scene, kOwner), (std::array<float, 2>{25, 0}));

  // A window this small switches the lead off. Dividing by it would give 50 * 0.25 / 0.0001 =
  // 125000 instead of 0.
  std::get<Flight>(r.entries[0]).lead_window = Vec2{1e-4f, 1e-4f};
  EXPECT_EQ(flight_offset_with_lead(r, f.scene, kOwner), (std::array<float, 2>{0, 0}));
}

// A flight the motion scene carries: Scene::fly starts the destination's
// travel, and the offset shrinks to nothing as the travel arrives.
TEST(FlightOffsets, FlightOnTheScene) {
  SceneFixture f;
  constexpr NodeId kDestination = 43;
  f.add(kDestination, Rect{200, 0, 10, 10});
  f.scene.step();
  f.scene.fly(kOwner, kDestination, 0, 0, LayoutMotion::remount());
  // The source is gone as soon as the flight starts; from here on only the destination is drawn.
  EXPECT_EQ(f.scene.presence_phase(kOwner).phase, PresencePhase::Absent);
  FlightRegistry r;
  motion_flight_start(r, flight_command::Launch{flight(kDestination, 1, Vec2{0, 0})});
  const Vec2 place{200, 0};
  const float first = flight_sample(r.entries, f.scene, kDestination, place, 1)[0];
  // Nothing has travelled yet, so the full distance from start to place remains: 0 - 200.
  EXPECT_FLOAT_EQ(first, -200.0f);
  f.run_for(0.1);
  const float middle = flight_sample(r.entries, f.scene, kDestination, place, 1)[0];
  EXPECT_GT(middle, first);
  EXPECT_LT(middle, 0.0f);
  f.run_for(1.0);
  EXPECT_NEAR(flight_sample(r.entries, f.scene, kDestination, place, 1)[0], 0.0f, 1e-3f);
}

}  // namespace
}  // namespace tarn
