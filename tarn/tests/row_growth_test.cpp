// Rows of growing lists reaching their heights frame by frame, and
// stick-to-end containers following them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/frame_clock.h"
#include "tarn/runtime/scroll/bottom_follow.h"
#include "tarn/runtime/scroll/row_growth.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/clocked_window.h"
#include "tarn/tests/node_index.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

constexpr float kRow = 40.0f;

// What growth_list builds from. A change to it shows only after rebuild() and a frame.
struct Rows {
  int count = 3;
  float last_height = kRow;
};

// A growing list of keyed rows inside a column `height` points high.
El growth_list(const Rows& rows, float height, ScrollSetting mode) {
  El list = El{}.key("list").column().growth(GrowthSpec{}).width(Dimension::points(200));
  for (int i = 0; i < rows.count; ++i) {
    // Only the last row takes last_height: 4 rows with a last height of 10 make a list of 3 * 40 +
    // 10 = 130 points.
    const float h = i + 1 == rows.count ? rows.last_height : kRow;
    // The key comes from the index, so a row appended at the end leaves the earlier rows'
    // identities alone. Rows must not shrink: three of 40 points have to overflow a 100-point box
    // for it to have 20 points to scroll.
    list = std::move(list).child(El{}.key("row-" + std::to_string(i))
                                     .width(Dimension::points(200))
                                     .height(Dimension::points(h))
                                     .flex_shrink(0.0f)
                                     .background(i % 2 == 0 ? Color{1.0f, 0.0f, 0.0f, 1.0f}
                                                            : Color{0.0f, 0.0f, 1.0f, 1.0f}));
  }
  El box = El{}.key("box").column().height(Dimension::points(height)).scroll_vertical();
  box.semantics_mut().scroll = mode;
  return std::move(box).child(std::move(list));
}

// A window over a growing list, driven frame by frame.
struct GrowthApp : test::ClockedWindow<Rows> {
  // The view captures `this`, so the object must stay where it was built. It reads `state` anew on
  // each build, while height and mode are fixed here.
  GrowthApp(float height, ScrollSetting mode) {
    hooks.on_view = [this, height, mode] { return growth_list(state, height, mode); };
    show();
  }
  void rebuild() { rt->commit.dirty = 1; }

  // The height the row's follower has reached, not the one its style asks for. Followers are
  // stored by node id, so the key is resolved to a node first; the row must be in the tree and
  // have a follower.
  [[nodiscard]] float shown_height(std::string_view key) const {
    return rt->motion.growth_followers.at(rt->tree.nodes[index_of(key)].node_id).position;
  }
  // Handed out by reference so that a test can zero pending_growth before the change it measures.
  [[nodiscard]] GrowthState& growth() const {
    return rt->motion.growth_states.at(rt->tree.nodes[index_of("list")].node_id);
  }
  // The box must already have a scroll state: the lookup's result is dereferenced without a check.
  ScrollState& scroll() { return *rt->scroll.states.find(rt->tree.nodes[index_of("box")].node_id); }
};

// A frame's seconds become whole steps of 1/240 s and a rest. 0.02 s is 4.8 steps, so 4 are whole
// and 0.02 - 4/240 = 0.00333 s is left over.
TEST(RowGrowth, FrameTimeIsCutIntoFixedSteps) {
  struct Case {
    float dt;
    std::uint32_t whole;
    float rest;
  };
  // A long frame is capped at 240 steps, one second, and the excess is dropped: 2.5 s leaves no
  // rest. Zero, negative and NaN times give no steps and no rest, so a bad clock reading cannot
  // move a row.
  const std::vector<Case> cases = {
      {0.02f, 4, 0.02f - 4.0f / 240.0f},
      {0.0f, 0, 0.0f},
      {1.0f / 240.0f, 1, 0.0f},
      {2.5f, 240, 0.0f},
      {-1.0f, 0, 0.0f},
      {std::nanf(""), 0, 0.0f},
  };
  for (const Case& c : cases) {
    const GrowthSteps steps = growth_steps(c.dt);
    EXPECT_EQ(steps.whole, c.whole) << c.dt;
    EXPECT_NEAR(steps.rest, c.rest, 1e-6f) << c.dt;
  }
  // The table computes its rest from the same fraction; this pins the value as a plain number.
  EXPECT_NEAR(growth_steps(0.02f).rest, 0.00333f, 1e-5f);
}

TEST(RowGrowth, ANewRowGrowsInOverFramesAndOnlyGrowthCounts) {
  GrowthApp app(600, ScrollSetting::Scrolls);
  // Zeroed so that the 40 points expected below are the new row's alone, whatever the first build
  // added.
  app.growth().pending_growth = 0.0f;
  ++app.state.count;
  app.rebuild();
  EXPECT_TRUE(app.frame(0.05)) << "the frame stays live while the row grows";
  const float early = app.shown_height("row-3");
  EXPECT_GT(early, 0.0f) << "the row is no longer 0 tall";
  EXPECT_LT(early, kRow);
  // Together with the 0.05 s already run, these frames make up the second named below, at 1/60 s
  // each.
  for (int i = 0; i < 57; ++i)
    app.frame();
  EXPECT_NEAR(app.shown_height("row-3"), kRow, 1.0f / 128.0f) << "a second later it is whole";
  EXPECT_LT(app.settle(), 600) << "and its motion ends";
  EXPECT_NEAR(app.growth().pending_growth, kRow, 0.01f) << "its growth waits for bottom-follow";

  // Zeroed again, so that the exact 0 at the end speaks for the change from 40 to 10 points alone.
  app.growth().pending_growth = 0.0f;
  app.state.last_height = 10.0f;
  app.rebuild();
  app.settle();
  EXPECT_NEAR(app.shown_height("row-3"), 10.0f, 1.0f / 128.0f);
  EXPECT_EQ(app.growth().pending_growth, 0.0f) << "a shrinking row adds nothing";
}

TEST(BottomFollow, TheFollowerWaitsAfterARestartThenAbsorbsTheGrowth) {
  const SpringDesc spring{0.3f, 0.0f};
  struct Case {
    const char* name;
    double clock;  // of the step after a restart at 0
    bool moved;
  };
  // The wait ends somewhere between the two clocks: 0.05 s after the restart nothing may move yet,
  // at 0.13 s the spring must have begun to take from the 40 points.
  const std::vector<Case> cases = {
      {"inside the wait", 0.05, false},
      {"past it", 0.13, true},
  };
  for (const Case& c : cases) {
    GrowthFollower g;
    g.remaining = 40.0f;
    // The restarting step itself absorbs nothing, so both cases enter the next step with the full
    // 40 points.
    growth_follow_step(g, true, 0.0, 1.0f / 60.0f, spring);
    EXPECT_EQ(g.remaining, 40.0f) << c.name;
    growth_follow_step(g, false, c.clock, 1.0f / 60.0f, spring);
    EXPECT_EQ(g.remaining < 40.0f, c.moved) << c.name;
    // The spring must not overshoot into a negative remainder.
    EXPECT_GE(g.remaining, 0.0f) << c.name;
  }
  GrowthFollower done;
  // Half the 1/128 limit, so a single step has to end the motion instead of letting the spring
  // creep on.
  done.remaining = 1.0f / 256.0f;
  done.active = true;
  growth_follow_step(done, false, 1.0, 1.0f / 60.0f, spring);
  EXPECT_FALSE(done.active) << "what is left under 1/128 point is absorbed";
}

TEST(BottomFollow, AStickToEndListFollowsItsGrowingRows) {
  GrowthApp app(100, ScrollSetting::FollowsEnd);
  // This reference is used across a rebuild and many frames, so it relies on the state keeping its
  // address while the box stays in the tree.
  ScrollState& s = app.scroll();
  // Scrolls to the end by hand: three rows of 40 points in a 100-point box leave 20 points of
  // travel. The phase is checked only after the next frame has seen this position.
  s.y = s.y_max;
  app.frame();
  ASSERT_TRUE(s.phase.is<ScrollPhase::Pinned>()) << "a list scrolled to its end is held there";
  ASSERT_EQ(s.y, 3 * kRow - 100);
  EXPECT_TRUE(s.follow_growth);
  ++app.state.count;
  app.rebuild();
  app.frame(0.05);
  EXPECT_TRUE(s.phase.is<ScrollPhase::Pinned>());
  // During growth the position may lag behind the end but must not pass it, or the box would show
  // space below the last row.
  EXPECT_LE(s.y, s.y_max);
  app.settle();
  EXPECT_EQ(s.y, 4 * kRow - 100) << "the grown row's end is in view";
  EXPECT_TRUE(s.phase.is<ScrollPhase::Pinned>());
  // At rest nothing is left on either side, neither in the box's follower nor in the list's
  // pending count.
  EXPECT_EQ(s.growth.remaining, 0.0f);
  EXPECT_EQ(app.growth().pending_growth, 0.0f) << "bottom-follow took the growth";
}

// A view whose list gains a row from its second build on.
struct GainingRow {
  Rows rows;
  int builds = 0;
};

TEST(RowGrowthPictures, AListGainingARow) {
  for (const double clock : {0.05, 1.0}) {
    // A new app for each clock, so that builds starts at 0 and the row is gained again.
    GainingRow app;
    testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
    hooks.on_view = [&app] {
      // The first build has 2 rows and later ones 3, so the third row is an addition to a list
      // already shown and has to grow in.
      app.rows.count = app.builds++ == 0 ? 2 : 3;
      return growth_list(app.rows, 200, ScrollSetting::Scrolls);
    };
    const RgbaImage image =
        testing::render_scene(hooks, {.width = 200, .height = 160, .clock = clock});
    testing::expect_matches_reference(
        image, clock < 0.5 ? "growth-row-gaining-early" : "growth-row-gaining-whole");
  }
}

// A growth list under a 100-point band: a first row, a row that a case
// adds, grows or takes away above the last row, and the last row.
struct RowsAboveLow {
  // At 0 or below the row is left out of the list altogether.
  float first = 30.0f;
  bool middle = false;
  // Moves the last row to the top under the same key, so it counts as the same row in a new place.
  bool low_first = false;
};

// The low row's top at rest is the band's 100 points plus the rows above it: 100 + 30 = 130 at
// first, and 130 + 80 = 210 once the middle row is there.
El rows_above_low(const RowsAboveLow& app) {
  const auto row = [](std::string key, float h, Color c) {
    return El{}
        .key(std::move(key))
        .width(Dimension::points(200))
        .height(Dimension::points(h))
        .flex_shrink(0.0f)
        .background(c);
  };
  El list = El{}.key("list").column().growth(GrowthSpec{}).width(Dimension::points(200));
  if (app.low_first) list = std::move(list).child(row("low", 40, {0, 0, 1, 1}));
  if (app.first > 0.0f) list = std::move(list).child(row("first", app.first, {1, 0, 0, 1}));
  if (app.middle) list = std::move(list).child(row("middle", 80, {0, 0.6f, 0, 1}));
  if (!app.low_first) list = std::move(list).child(row("low", 40, {0, 0, 1, 1}));
  return El{}
      .column()
      .child(El{}.key("band").height(Dimension::points(100)).flex_shrink(0.0f))
      .child(std::move(list));
}

struct RowsAboveLowRun {
  RowsAboveLow app;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  // Optional so that the run can start in the constructor body, after on_view is set.
  std::optional<testing::SceneRun> run;

  RowsAboveLowRun() {
    hooks.on_view = [this] { return rows_above_low(app); };
    run.emplace(hooks, testing::SceneSize{.width = 200, .height = 300});
  }
  void rebuild() { run->runtime().commit.dirty = 1; }
  // The top as last painted, motion included. The key is looked up on each call because a rebuild
  // can change the node's index.
  float painted_top(std::string_view key) {
    return run->runtime().paint.painted[test::node_index(run->runtime(), key)].rect.y;
  }
};

// When the rows above a row change, the row moves once, as their shown
// heights do: never past where it started or where it ends, never back,
// and not all at once. Rows that swap places still slide there.
TEST(RowGrowth, TheRowBelowAChangeMovesOnceToItsPlace) {
  struct Case {
    const char* name;
    void (*change)(RowsAboveLow&);
    float end;  // the last row's top once everything settled
  };
  const std::vector<Case> cases = {
      {"a row added above", [](RowsAboveLow& a) { a.middle = true; }, 210.0f},
      {"a row above grows", [](RowsAboveLow& a) { a.first = 70.0f; }, 170.0f},
      {"a row above shrinks", [](RowsAboveLow& a) { a.first = 10.0f; }, 110.0f},
      {"a row above leaves", [](RowsAboveLow& a) { a.first = 0.0f; }, 100.0f},
      {"the row moves to the top", [](RowsAboveLow& a) { a.low_first = true; }, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowsAboveLowRun r;
    const float start = r.painted_top("low");
    ASSERT_EQ(start, 130.0f);
    c.change(r.app);
    r.rebuild();
    // The whole path must stay between start and end, with 0.01 point of slack: 129.99 to 210.01
    // for the row added above.
    const float lo = std::min(start, c.end) - 0.01f;
    const float hi = std::max(start, c.end) + 0.01f;
    // The sign of the travel lets one check cover both ways: a step of -3 points on the way up
    // counts as +3.
    const float direction = c.end > start ? 1.0f : -1.0f;
    float last = start;
    bool moved = false;
    for (int i = 0; i < 90; ++i) {
      r.run->frame(i == 0 ? 0.05 : 1.0 / 60.0);
      const float y = r.painted_top("low");
      ASSERT_GE(y, lo) << "frame " << i;
      ASSERT_LE(y, hi) << "frame " << i;
      ASSERT_GE((y - last) * direction, -0.01f) << "frame " << i << " went back";
      if (i == 0) {
        EXPECT_GT(std::fabs(y - c.end), 1.0f) << "it got there in one frame";
      }
      // A row that stood still for all 90 frames would pass the range and direction checks, so
      // movement is recorded separately.
      moved = moved || y != start;
      last = y;
    }
    EXPECT_TRUE(moved);
    r.run->settle();
    EXPECT_NEAR(r.painted_top("low"), c.end, 0.01f);
  }
}

// The row added above is drawn at its shown height, and the row below it
// right under that, where it slides to.
TEST(RowGrowthPictures, ARowAddedAboveAnother) {
  RowsAboveLowRun r;
  r.app.middle = true;
  r.rebuild();
  r.run->frame(0.05);
  const float shown =
      r.run->runtime()
          .motion.growth_followers
          .at(r.run->runtime().tree.nodes[test::node_index(r.run->runtime(), "middle")].node_id)
          .position;
  // The row has to be caught midway. At 0 or at its full 80 points the row below would stand at
  // 130 or 210, where it would also be without following the growth.
  ASSERT_GT(shown, 1.0f);
  ASSERT_LT(shown, 79.0f);
  EXPECT_NEAR(r.painted_top("low"), 130.0f + shown, 0.5f) << "on the device pixel grid";
  testing::expect_matches_reference(r.run->picture(), "growth-row-added-above-early");
}

}  // namespace
}  // namespace tarn
