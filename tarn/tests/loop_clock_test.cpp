// Element clocks seen through whole frames: a loop runs at its element's
// rate, and keeps its place on its curve when that rate changes; what the
// motion state keeps of nodes that went.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-motion/looping.h"
#include "tarn-motion/reveal_phase.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/el/semantics.h"
#include "tarn/runtime/motion/loop_clock.h"
#include "tarn/runtime/motion/motion_cleanup.h"
#include "tarn/runtime/tree/node_id_table.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/tests/clocked_window.h"

namespace tarn {
namespace {

El spinner_at(float rate) {
  El spinner = El{}.key("spinner")
                   .width(Dimension::points(20))
                   .height(Dimension::points(20))
                   .loop(LoopSpec{Spin{}, 4.0, 0.0});
  spinner.semantics_mut().aux_scale = rate;
  return El{}
      .key("root")
      .width(Dimension::points(400))
      .height(Dimension::points(600))
      .child(std::move(spinner));
}

// Where the spinner's loop stands on its cycle, 0 to 1, and the scene's own
// clock then.
struct Reading {
  double phase = 0;
  double scene_time = 0;
};

Reading read_spinner(const test::ViewWindow& app) {
  const std::uint64_t id = app.node("spinner")->node_id;
  const MotionStore& store = app.rt->motion.scene.store();
  const LoopState* loop = app.rt->paint.loops.find(id);
  EXPECT_NE(loop, nullptr);
  return {loop ? loop->phase_at(store.owner_time(id)) : 0.0, store.time()};
}

void run_frames(test::ViewWindow& app, int count) {
  for (int i = 0; i < count; ++i)
    app.frame();
}

// A four-second cycle: a turn's part a second of the scene's clock.
constexpr double kPerSecond = 1.0 / 4.0;

TEST(LoopClock, ALoopKeepsItsPlaceOnItsCurveWhenItsElementsRateChanges) {
  test::ViewWindow app;
  float rate = 0.5f;
  app.view = [&rate] { return spinner_at(rate); };
  app.rt->commit.dirty = 1;
  app.frame();
  const Reading start = read_spinner(app);
  run_frames(app, 60);
  const Reading slow = read_spinner(app);
  ASSERT_GT(slow.scene_time - start.scene_time, 0.1);
  EXPECT_NEAR(slow.phase - start.phase, 0.5 * (slow.scene_time - start.scene_time) * kPerSecond,
              1e-6)
      << "the loop runs at half the scene's rate";

  rate = 1.0f;
  app.rt->commit.dirty = 1;
  app.frame();
  const Reading changed = read_spinner(app);
  EXPECT_NEAR(changed.phase, slow.phase, (changed.scene_time - slow.scene_time) * kPerSecond + 1e-6)
      << "the change of clock moves the loop no further than the frame's time";

  run_frames(app, 60);
  const Reading fast = read_spinner(app);
  EXPECT_NEAR(fast.phase - changed.phase, (fast.scene_time - changed.scene_time) * kPerSecond, 1e-6)
      << "and it runs at the new rate";
}

// A parent (id 1) and its child (id 2) with their rate factors; both are
// known to the scene unless told.
struct ClockedPair {
  ClockedPair(float parent_factor, float child_factor, bool child_in_scene = true) {
    nodes.resize(2);
    nodes[0].node_id = 1;
    nodes[1].node_id = 2;
    nodes[1].parent = 0;
    set_factor(0, parent_factor);
    set_factor(1, child_factor);
    scene.insert_node(1, std::nullopt, NodeInit{}, PresenceRecord{}, 0);
    if (child_in_scene) scene.insert_node(2, 1, NodeInit{}, PresenceRecord{}, 0);
  }

  void set_factor(std::size_t i, float factor) {
    Semantics s;
    s.aux_scale = factor;
    nodes[i].semantics.emplace(base::Rc<Semantics>::make(std::move(s)));
  }

  std::vector<float> update(bool scene_only = false) {
    std::vector<float> rates;
    update_clock_rates(scene, loops, nodes, rates, scene_only);
    return rates;
  }

  Scene scene;
  LoopRegistry loops;
  std::vector<RetainedNode> nodes;
};

TEST(LoopClock, ANodeRunsAtItsFactorTimesItsParentsRate) {
  struct Case {
    float parent;
    float child;
    float child_rate;
  };
  for (const Case c : {Case{0.5f, 2.0f, 1.0f}, Case{0.5f, 1.0f, 0.5f}, Case{2.0f, 0.25f, 0.5f},
                       Case{1.0f, 3.0f, 3.0f}}) {
    ClockedPair pair(c.parent, c.child);
    EXPECT_EQ(pair.update(), (std::vector<float>{c.parent, c.child_rate}))
        << c.parent << " x " << c.child;
    EXPECT_EQ(pair.scene.store().owner_rate(2), c.child_rate) << c.parent << " x " << c.child;
  }
}

// The scene-only pass counts every node's own factor as 1 and clocks only
// the nodes the scene still holds.
TEST(LoopClock, TheSceneOnlyPassTakesOnlyTheParentsRate) {
  ClockedPair pair(0.5f, 4.0f, false);
  EXPECT_EQ(pair.update(true), (std::vector<float>{1.0f, 1.0f}));
  ClockedPair held(0.5f, 4.0f);
  std::vector<float> rates{0.5f};
  update_clock_rates(held.scene, held.loops, held.nodes, rates, true);
  EXPECT_EQ(rates, (std::vector<float>{0.5f, 0.5f})) << "extended from the first node without one";
  EXPECT_EQ(held.scene.store().owner_rate(2), 0.5f);
}

// Going from a half-rate clock back to the window's clock jumps the node's
// time forward; its reveal moves with it, and a rate that stays shifts
// nothing.
TEST(LoopClock, AClockJumpShiftsTheRevealAndAnUnchangedRateDoesNot) {
  ClockedPair pair(0.5f, 1.0f);
  (void)pair.update();
  pair.scene.advance_time(2.0);
  ASSERT_DOUBLE_EQ(pair.scene.store().owner_time(1), 1.0);
  pair.loops.reveals[1].words = std::vector<RevealWord>{{0, 1.5}};
  (void)pair.update();
  EXPECT_DOUBLE_EQ((*pair.loops.reveals[1].words)[0].start, 1.5) << "the rate stayed";
  pair.set_factor(0, 1.0f);
  (void)pair.update();
  EXPECT_DOUBLE_EQ(pair.scene.store().owner_time(1), 2.0);
  EXPECT_DOUBLE_EQ((*pair.loops.reveals[1].words)[0].start, 2.5) << "shifted by the 1 s jump";
}

// The per-frame clean-up of the motion records whose nodes went.
TEST(MotionCleanup, LoopsGoWithTheirSceneNodes) {
  Scene scene;
  scene.insert_node(1, std::nullopt, NodeInit{}, PresenceRecord{}, 0);
  LoopRegistry loops;
  loops.loops[1];
  loops.loops[2];
  std::vector<NodeId> detached;
  clean_motion_state(loops, detached, scene, NodeIdTable{}, kKeptDetachedReveals);
  EXPECT_TRUE(loops.loops.contains(1));
  EXPECT_FALSE(loops.loops.contains(2)) << "the scene let node 2 go";
}

// Reveals of nodes gone from the tree: the newly gone ones by descending
// id, then the ones kept before, up to the limit; reveals of nodes still
// in the tree are never counted.
TEST(MotionCleanup, AtMostTheLimitOfDetachedRevealsStay) {
  struct Case {
    const char* name;
    std::size_t gone;
    std::vector<NodeId> kept_before;
    std::size_t kept;
  };
  const std::vector<Case> cases = {
      {"65 gone keep 64", 65, {}, 64},
      {"64 gone keep all", 64, {}, 64},
      {"ones kept before come after the newly gone", 63, {1000, 1001}, 64},
  };
  for (const Case& c : cases) {
    Scene scene;
    LoopRegistry loops;
    NodeIdTable tree;
    tree.set(5000, 0);
    loops.reveals[5000];
    for (NodeId id = 1; id <= c.gone; ++id)
      loops.reveals[id];
    for (const NodeId id : c.kept_before)
      loops.reveals[id];
    std::vector<NodeId> detached = c.kept_before;
    clean_motion_state(loops, detached, scene, tree, kKeptDetachedReveals);
    ASSERT_EQ(detached.size(), c.kept) << c.name;
    EXPECT_EQ(loops.reveals.size(), c.kept + 1) << c.name;
    EXPECT_TRUE(loops.reveals.contains(5000)) << c.name << ": its node is in the tree";
    EXPECT_EQ(detached.front(), c.gone) << c.name << ": the highest newly gone id first";
    EXPECT_TRUE(
        std::ranges::is_sorted(detached.begin(), detached.begin() + c.gone, std::ranges::greater{}))
        << c.name;
    if (!c.kept_before.empty()) {
      EXPECT_EQ(detached.back(), c.kept_before.front()) << c.name << ": the earlier ones last";
    } else if (c.gone > c.kept) {
      EXPECT_FALSE(loops.reveals.contains(1)) << c.name << ": the lowest id went";
    }
  }
}

}  // namespace
}  // namespace tarn
