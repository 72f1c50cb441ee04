/*
 * Commits small views to a real runtime and checks what happens to state tracks and loops from one
 * commit to the next. Each view lambda captures local variables by reference, so a test changes a
 * variable and commits again to get a rebuilt tree that differs in just that respect. Running
 * values are planted between commits, either in a node's semantics or straight in the scene,
 * because no interaction drives them here. The results are read back from the retained nodes, the
 * scene or the paint loops, found through node_with_key.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-motion/looping.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/state_tracks.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn::commit {
namespace {

using test::advance;
using test::commit;
using test::FnView;
using test::make_runtime;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

El box(std::string key, float w, float h) {
  return El{}.key(std::move(key)).width(Dimension::points(w)).height(Dimension::points(h));
}

// A linear search by key. A miss records a test failure and falls back to the first node, so the
// caller still gets a valid reference and the test runs on to report it.
RetainedNode& node_with_key(Runtime& rt, std::string_view key) {
  for (RetainedNode& n : rt.tree.nodes)
    if (n.key == key) return n;
  ADD_FAILURE() << "no node " << key;
  return rt.tree.nodes.front();
}

struct Declared {
  TrackProperty property;
  std::uint64_t key;
};

// Declares the tracks in list order, which is also the order in which the rebuilt tracks are
// compared later.
El with_tracks(El el, const std::vector<Declared>& tracks) {
  for (const Declared& t : tracks)
    el = std::move(el).state_track(t.property, t.key);
  return el;
}

// A running track, as the state that drives it leaves it between commits.
StateTrack running(TrackProperty property, std::uint64_t key, double time, float value) {
  StateTrack t;
  t.property = property;
  t.key = key;
  // The second time lies 0.2 after the first; the tests compare only the first, which reads 0.0
  // when a track has started afresh.
  t.times = {time, time + 0.2};
  t.start = {0.0f, 0.0f, 0.0f, 0.0f};
  t.value = {value, value, value, value};
  return t;
}

TEST(StateTracks, ARebuildTakesOverTheRunningTracksByPropertyAndKey) {
  struct Want {
    double time;
    float value;
  };
  struct Case {
    const char* name;
    std::vector<Declared> rebuilt;
    std::uint8_t urgency;
    // Entry i belongs to rebuilt[i], so a reordered declaration lists its expectations in the new
    // order.
    std::vector<Want> want;  // per rebuilt track
  };
  // The two tracks differ in property, key, time and value, so a mix-up between them changes the
  // numbers that are compared.
  const StateTrack hover = running(TrackProperty::Opacity, 1, 0.4, 0.6f);
  const StateTrack press = running(TrackProperty::Scale, 2, 0.1, 0.9f);
  const std::vector<Case> cases = {
      {"both kept",
       {{TrackProperty::Opacity, 1}, {TrackProperty::Scale, 2}},
       0,
       {{0.4, 0.6f}, {0.1, 0.9f}}},
      {"declared in the other order",
       {{TrackProperty::Scale, 2}, {TrackProperty::Opacity, 1}},
       0,
       {{0.1, 0.9f}, {0.4, 0.6f}}},
      {"another key starts afresh", {{TrackProperty::Opacity, 7}}, 0, {{0.0, 0.0f}}},
      {"the same key on another property starts afresh",
       {{TrackProperty::Offset, 1}},
       0,
       {{0.0, 0.0f}}},
      {"urgency 3 restarts the clock but keeps the value",
       {{TrackProperty::Opacity, 1}},
       3,
       {{0.0, 0.6f}}},
      {"urgency 1 keeps the clock", {{TrackProperty::Opacity, 1}}, 1, {{0.4, 0.6f}}},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime(400, 300);
    // Captured by reference below: the first commit declares both tracks, and the assignment
    // before the second commit swaps in the case's list.
    std::vector<Declared> declared = {{TrackProperty::Opacity, 1}, {TrackProperty::Scale, 2}};
    FnView view(
        [&] { return box("root", 400, 300).child(with_tracks(box("b", 50, 20), declared)); });
    commit(*rt, view);
    // Must come after the first commit, which creates the node, and before the second, which is
    // the one that carries the tracks over.
    node_with_key(*rt, "b").semantics->make_mut().state_tracks = {hover, press};
    declared = c.rebuilt;
    commit(*rt, view, c.urgency);
    // Looked up again because the second commit may have replaced the node and its semantics.
    const std::vector<StateTrack>& got = (*node_with_key(*rt, "b").semantics)->state_tracks;
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      // Exact comparison is right here, since a kept time or value is carried over and not
      // computed anew.
      EXPECT_EQ(got[i].times[0], c.want[i].time) << c.name << " track " << i;
      EXPECT_EQ(got[i].value[0], c.want[i].value) << c.name << " track " << i;
    }
  }
}

// A memo hands the commit an unchanged subtree, whose records the commit
// may take over whole instead of building them again.
TEST(StateTracks, AMemoisedElementKeepsItsRunningTrackUnlessUrgencyRestartsIt) {
  // Urgency 0 leaves the track alone, while 3 sets its first time back to 0.0 and still keeps the
  // value 0.6.
  for (const std::uint8_t urgency : {0, 3}) {
    auto rt = make_runtime(400, 300);
    FnView view([] {
      El snapshot =
          box("m", 100, 100).child(box("inner", 20, 20).state_track(TrackProperty::Opacity, 0));
      El memo = box("m", 100, 100);
      // Both commits build the record with the same numbers and the same snapshot content, so the
      // second one meets an unchanged memo.
      memo.memo = base::Rc<MemoRecord>::make(MemoRecord{std::move(snapshot), 7, 7, 1});
      return box("root", 400, 300).child(std::move(memo));
    });
    commit(*rt, view);
    // The track is planted on the node inside the snapshot, not on the element that carries the
    // memo.
    node_with_key(*rt, "inner").semantics->make_mut().state_tracks = {
        running(TrackProperty::Opacity, 0, 0.4, 0.6f)};
    commit(*rt, view, urgency);
    const StateTrack& got = (*node_with_key(*rt, "inner").semantics)->state_tracks.at(0);
    EXPECT_EQ(got.times[0], urgency == 3 ? 0.0 : 0.4) << int{urgency};
    EXPECT_EQ(got.value[0], 0.6f) << int{urgency};
  }
}

TEST(StateTracks, APropertyWhoseTrackWentAwayReturnsToRestAtOnce) {
  // Each row pairs a way to push the property off its resting value with a test for that rest:
  // zero for the offset, 1 for the scale, and no stored channel at all for the typed track.
  struct Case {
    TrackProperty property;
    std::function<void(Scene&, NodeId)> disturb;
    std::function<bool(const Scene&, NodeId)> at_rest;
  };
  const std::vector<Case> cases = {
      {TrackProperty::Offset,
       [](Scene& s, NodeId id) { s.set_vec2(id, prop::kOffset, ValueKind::Geometry, 6, -4); },
       [](const Scene& s, NodeId id) {
         return s.value(id, prop::kOffset) == std::array<float, 2>{0.0f, 0.0f};
       }},
      {TrackProperty::Scale,
       [](Scene& s, NodeId id) { s.set_scalar(id, prop::kScale, ValueKind::Scale, 1.5f); },
       [](const Scene& s, NodeId id) { return (*s.value(id, prop::kScale))[0] == 1.0f; }},
      {TrackProperty::Typed,
       [](Scene& s, NodeId id) { s.set_scalar(id, kStateTrackChannel, ValueKind::Trim, 0.5f); },
       [](const Scene& s, NodeId id) { return s.store().find(id, kStateTrackChannel) == kNone; }},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime(400, 300);
    bool declared = true;
    FnView view([&] {
      El b = box("b", 50, 20);
      if (declared) b = std::move(b).state_track(c.property, 3);
      return box("root", 400, 300).child(std::move(b));
    });
    commit(*rt, view);
    // The id is taken once and used across the later commits, which works because the element
    // keeps its key and place and so its node.
    const NodeId id = node_with_key(*rt, "b").node_id;
    // Writes to the scene directly, as if a track had left the value there.
    c.disturb(rt->motion.scene, id);
    // Proves that the disturbance took hold; without it the last check could pass on a value that
    // had not moved.
    ASSERT_FALSE(c.at_rest(rt->motion.scene, id)) << static_cast<int>(c.property);
    commit(*rt, view);
    EXPECT_FALSE(c.at_rest(rt->motion.scene, id)) << "still declared: left to the track";
    declared = false;
    commit(*rt, view);
    // No time is advanced after the commit, so the value has to be at rest by the end of the
    // commit itself and not after an animation.
    EXPECT_TRUE(c.at_rest(rt->motion.scene, id)) << static_cast<int>(c.property);
  }
}

TEST(StateTracks, ApplyLeavesAPropertyWithATrackToIt) {
  auto rt = make_runtime(400, 300);
  Color fill = kRed;
  // Growing this element from 0 to 30 points shifts the siblings after it, which gives both boxes
  // a new laid-out place.
  float spacer = 0.0f;
  FnView view([&] {
    El b = box("b", 50, 20)
               .background(fill)
               .state_track(TrackProperty::FillColor, 0)
               .state_track(TrackProperty::Frame, 0);
    return box("root", 400, 300)
        .child(box("spacer", spacer, spacer))
        .child(std::move(b))
        .child(box("plain", 50, 20).background(fill));
  });
  commit(*rt, view);
  const NodeId tracked = node_with_key(*rt, "b").node_id;
  const NodeId plain = node_with_key(*rt, "plain").node_id;
  // Recorded before the change, so the tracked element is compared with its own earlier state.
  const std::optional<Color> tracked_fill =
      rt->motion.scene.color(tracked, prop_of(MotionChannel::FillColor));
  const std::optional<Rect> tracked_frame = rt->motion.scene.frame_rect(tracked, prop::kFrame);
  const std::optional<Rect> plain_frame = rt->motion.scene.frame_rect(plain, prop::kFrame);
  fill = kBlue;
  spacer = 30.0f;
  commit(*rt, view);
  // Gives the untracked element's changes time to show, and would equally expose a change wrongly
  // applied to the tracked one.
  advance(*rt, 2.0);
  EXPECT_EQ(rt->motion.scene.color(tracked, prop_of(MotionChannel::FillColor)), tracked_fill);
  EXPECT_NE(rt->motion.scene.color(plain, prop_of(MotionChannel::FillColor)),
            rt->motion.scene.color(tracked, prop_of(MotionChannel::FillColor)))
      << "the plain element's fill moved to blue";
  EXPECT_EQ(rt->motion.scene.frame_rect(tracked, prop::kFrame), tracked_frame);
  EXPECT_NE(rt->motion.scene.frame_rect(plain, prop::kFrame), plain_frame)
      << "the plain element moved";
}

TEST(Loops, ACommitSyncsTheDeclaredLoops) {
  auto rt = make_runtime(400, 300);
  // Held in an optional so that a reset removes the loop from the next build while the element
  // itself stays.
  std::optional<LoopSpec> loop = LoopSpec{Pulse{0.4f, 1.0f}, 2.0, 0.0};
  FnView view([&] {
    El spinner = box("spinner", 20, 20);
    if (loop) spinner = std::move(spinner).loop(*loop);
    return box("root", 400, 300).child(std::move(spinner));
  });
  commit(*rt, view);
  const NodeId id = node_with_key(*rt, "spinner").node_id;
  const LoopState* state = rt->paint.loops.find(id);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->period, 2.0);
  // The envelope's goal is 1 while the loop is declared and drops to 0 once it is gone; the state
  // remains so that the fade has something to run on.
  EXPECT_EQ(state->envelope.goals[0], 1.0f);

  loop.reset();
  commit(*rt, view);
  ASSERT_NE(rt->paint.loops.find(id), nullptr) << "kept while it fades";
  EXPECT_EQ(rt->paint.loops.find(id)->envelope.goals[0], 0.0f);
}

TEST(Loops, ReducedMotionShortensThePeriodAndUrgencyFreezesSequences) {
  struct Case {
    const char* name;
    std::uint8_t reduced;
    std::uint8_t urgency;
    double period;
    bool frozen;
  };
  // Reduced motion turns the declared period of 3.0 into 0.15 and freezes the sequence. Urgency 3
  // freezes it but leaves the period, and urgency 2 changes neither.
  const std::vector<Case> cases = {
      {"as declared", 0, 0, 3.0, false},
      {"reduced motion", 1, 0, 0.15, true},
      {"urgency 3", 0, 3, 3.0, true},
      {"urgency 2", 0, 2, 3.0, false},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime(400, 300);
    // Set before the first commit, since that commit is the one that creates the loop state being
    // checked.
    rt->motion.reduced_motion = c.reduced;
    Sequence steps;
    steps.steps = {SequenceStep{}, SequenceStep{}};
    steps.steps[1].time = 1.0;
    FnView view([&] {
      return box("root", 400, 300).child(box("s", 20, 20).loop(LoopSpec{steps, 3.0, 0.0}));
    });
    commit(*rt, view, c.urgency);
    const LoopState* state = rt->paint.loops.find(node_with_key(*rt, "s").node_id);
    ASSERT_NE(state, nullptr) << c.name;
    EXPECT_EQ(state->period, c.period) << c.name;
    EXPECT_EQ(state->frozen, c.frozen) << c.name;
  }
}

}  // namespace
}  // namespace tarn::commit
