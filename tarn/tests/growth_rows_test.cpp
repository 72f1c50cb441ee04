/*
 * Checks how growing rows and joined pairs of rows are placed, from node trees, followers, list
 * states and scene entries set by hand. List makes a runtime with a root and one list node; the
 * tests add rows, fill the motion maps and then run a pass. Rows have to exist before the pass,
 * because its output arrays are sized from the node count at that moment. The motion maps are
 * keyed by node id, while the output arrays are indexed by node index. Joined extends List and
 * writes the row shift that the joining pass reads, so its tests run that pass without
 * growth_rows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/motion/apply_growth_state.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/paint/growth_paint.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/virtual_list/row_reorder/joined.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;

GrowthCx growth_cx(Runtime& rt) {
  return {rt.tree, rt.motion, rt.lists, rt.metrics.scale_factor};
}

// A growth list at the top of the window whose rows are laid out from the
// given tops and heights.
struct List {
  explicit List(float scale = 1.0f) : rt(make_runtime(800, 600, scale)) {
    root = add_node(*rt, std::nullopt, "root");
    list = add_node(*rt, root, "list");
    rt->tree.nodes[list].list = base::Rc<ListSpec>::make(ListSpec{false, GrowthSpec{}, {}, {}});
  }

  // Takes a height but stores a bottom edge: row("b", 66, 40) is laid from 66 to 106. The top is
  // not relative to the parent, so a row nested through `in` gets its top on the same scale as its
  // parent's.
  std::uint32_t row(std::string key, float top, float height,
                    std::optional<std::uint32_t> in = {}) {
    const std::uint32_t r = add_node(*rt, in.value_or(list), std::move(key));
    rt->tree.nodes[r].laid_rect = {0.0f, top, 100.0f, top + height};
    return r;
  }

  // Creates the follower on first use and returns a reference into the motion map, so a test can
  // adjust it before painting and read afterwards what the pass wrote back.
  SpringFollower& follower(std::uint32_t node, float position, float goal) {
    SpringFollower& f = rt->motion.growth_followers[id(node)];
    f.position = position;
    f.goal = goal;
    f.mode = 2;
    return f;
  }

  // Indexing creates the entry, so a bare call is enough to give the list a growth state with
  // nothing in its order.
  GrowthState& state() { return rt->motion.growth_states[id(list)]; }
  [[nodiscard]] std::uint64_t id(std::uint32_t node) const { return rt->tree.nodes[node].node_id; }

  GrowthPaint paint() {
    GrowthPaint out;
    out.reset(rt->tree.nodes.size());
    growth_rows(growth_cx(*rt), out);
    return out;
  }

  std::unique_ptr<Runtime> rt;
  std::uint32_t root = 0;
  std::uint32_t list = 0;
};

TEST(GrowthRows, ARowIsDrawnAtItsFollowersHeight) {
  List t;
  const std::uint32_t r = t.row("a", 0, 50);
  t.follower(r, 30, 50);
  t.state().order = {t.id(r)};
  t.state().row_offsets[t.id(r)] = 0.0f;
  // The trail is added below the last row: 30 shown + 6 = 36 for the list. A single row brings no
  // gap.
  t.state().trail = 6.0f;
  const GrowthPaint out = t.paint();
  EXPECT_EQ(out.row_shift[r], 0.0f);
  EXPECT_EQ(out.row_extent[r], 30.0f);
  EXPECT_EQ(out.row_extent[t.list], 36.0f);
  EXPECT_EQ(out.row_shift[t.list], 0.0f);
  EXPECT_EQ(out.row_extent[t.root], -1.0f) << "outside every list";
}

TEST(GrowthRows, RowsStackOnTheShownHeightsAndGaps) {
  List t;
  const std::uint32_t a = t.row("a", 0, 40);
  const std::uint32_t gone = t.row("gone", 48, 10);
  const std::uint32_t b = t.row("b", 66, 40);
  t.follower(a, 20, 40);
  t.follower(b, 40, 40);
  // A row left in the order without a follower counts no gap or height.
  t.state().order = {t.id(a), t.id(gone), 999, t.id(b)};
  t.state().gap = 8.0f;
  t.state().row_offsets = {{t.id(a), 0.0f}, {t.id(b), 66.0f}};
  // This makes a follower for an id that no node has, the opposite of "gone", which has a node but
  // no follower.
  t.rt->motion.growth_followers[999].position = 5.0f;
  const GrowthPaint out = t.paint();
  // a ends at 20; the id without a node still counts 8 + 5; b starts at 41.
  EXPECT_EQ(out.row_shift[b], 41.0f - 66.0f);
  EXPECT_EQ(out.row_shift[gone], 0.0f);
  EXPECT_EQ(out.row_extent[t.list], 20.0f + 8.0f + 5.0f + 8.0f + 40.0f);
}

// At scale 1.5 the offset 0.3 is 0.45 device pixels, or 28.8 sixty-fourths. That rounds to 29, and
// 29 / 64 / 1.5 gives the expected 29 / 96.
TEST(GrowthRows, AWindowOffsetSnapsToA64thOfAPixel) {
  List t(1.5f);
  t.rt->lists.list_for(t.rt->tree.nodes[t.list].path, "root").space_before = 0.3f;
  t.state();
  const GrowthPaint out = t.paint();
  EXPECT_FLOAT_EQ(out.row_shift[t.list], 29.0f / 96.0f);
}

TEST(GrowthRows, ContentRunningAheadShiftsChildrenButNotTheAnchor) {
  List t;
  const std::uint32_t r = t.row("a", 0, 50);
  const std::uint32_t child = t.row("child", 0, 10, r);
  const std::uint32_t anchor = t.row("anchor", 10, 10, r);
  const std::uint32_t deep = t.row("deep", 10, 5, anchor);
  SpringFollower& f = t.follower(r, 10, 50);
  f.lead_mode = LeadMode::FixedEnd;
  // The content has reached 12 while the row is shown 10 high, so it overhangs by 2 and the row's
  // children are pulled up by 2.
  f.lead_a = 12.0f;
  t.state().order = {t.id(r)};
  t.rt->motion.growth_anchors[t.id(r)] = "anchor";
  // The anchor is stored as a key, so the key has to lead to the child's node id here.
  t.rt->tree.key_index["anchor"] = t.id(anchor);
  GrowthPaint out = t.paint();
  ASSERT_EQ(out.row_overhangs, (std::vector<RowOverhang>{{r, 2.0f}}));
  EXPECT_EQ(out.row_shift[child], -2.0f);
  EXPECT_EQ(out.row_shift[anchor], 0.0f);
  // Shifts are relative to the parent: a shift of its own would move this node away from the
  // anchor that holds it.
  EXPECT_EQ(out.row_shift[deep], 0.0f) << "moves with its parent";

  t.rt->motion.growth_anchors[999] = "elsewhere";
  // Trimming takes the finished paint, so it comes after paint(). The row that still overhangs
  // keeps its anchor, and the entry for 999, which has no node, goes.
  trim_growth_anchors(growth_cx(*t.rt), out);
  EXPECT_TRUE(t.rt->motion.growth_anchors.contains(t.id(r)));
  EXPECT_FALSE(t.rt->motion.growth_anchors.contains(999));
}

// The row rests at its goal of 20 with its content still leading at 25. If nothing inside is
// leaving, the pass reports the row as finished and resets lead_mode and backwards on the follower
// itself. A child that is still leaving holds all of that back, and the row keeps its overhang and
// its fade.
TEST(GrowthRows, ASettledShrinkEndsItsLead) {
  struct Case {
    const char* name;
    bool leaving_child;
    bool finished;
  };
  for (const Case c :
       {Case{"nothing inside leaves", false, true}, Case{"a child still leaves", true, false}}) {
    List t;
    const std::uint32_t r = t.row("a", 0, 20);
    const std::uint32_t child = t.row("child", 0, 10, r);
    SpringFollower& f = t.follower(r, 20, 20);
    f.mode = 0;
    f.backwards = 1;
    f.lead_mode = LeadMode::FixedEnd;
    f.lead_a = 25.0f;
    t.state().order = {t.id(r)};
    if (c.leaving_child) {
      // The child has to be in the scene before it can start to leave it.
      t.rt->motion.scene.mount(t.id(child), MountDesc{}, false, 0.0f);
      t.rt->motion.scene.exit(t.id(child));
    }
    const GrowthPaint out = t.paint();
    EXPECT_EQ(out.finished.size(), c.finished ? 1u : 0u) << c.name;
    EXPECT_EQ(out.row_overhangs.empty(), c.finished) << c.name;
    EXPECT_EQ(f.lead_mode, c.finished ? LeadMode::None : LeadMode::FixedEnd) << c.name;
    EXPECT_EQ(f.backwards, c.finished ? 0 : 1) << c.name;
    EXPECT_EQ(out.row_fade[r] >= 0.0f, c.leaving_child) << c.name;
  }
}

// A fade of -1 means none, while 0 is a fade without width, as for a row that moves with no slack.
// Slack gives the width, 5 in the third case, and revealing content gives 16. Unclipped rows get
// -1 even when they move, have slack and reveal.
TEST(GrowthRows, AMovingEdgeFades) {
  struct Case {
    const char* name;
    float position;
    float goal;
    float slack;
    std::uint8_t revealing;
    GrowthSpec spec;
    float want;
  };
  const GrowthSpec plain;
  const GrowthSpec unclipped{16.0f, false, false};
  const std::vector<Case> cases = {
      {"at rest", 40, 40, 0, 0, plain, -1.0f},
      {"growing", 20, 40, 0, 0, plain, 0.0f},
      {"with an edge band", 20, 40, 5, 0, plain, 5.0f},
      {"revealing its content", 20, 40, 0, 1, plain, 16.0f},
      {"rows not clipped", 20, 40, 5, 1, unclipped, -1.0f},
  };
  for (const Case& c : cases) {
    List t;
    const std::uint32_t r = t.row("a", 0, 40);
    t.rt->tree.nodes[t.list].list->make_mut().growth = c.spec;
    SpringFollower& f = t.follower(r, c.position, c.goal);
    f.slack = c.slack;
    // The case's revealing value goes into the follower's scaled member, which alone separates the
    // "growing" case (0) from the revealing one (16).
    f.scaled = c.revealing;
    t.state().order = {t.id(r)};
    EXPECT_EQ(t.paint().row_fade[r], c.want) << c.name;
  }
}

// With apart 0 the value is scaled by how much of the old gap is left: 12 * 20 / 40 = 6, and an
// old gap of 0 gives 0 instead of a division by zero. With apart 1 the gap runs from the value to
// the measured gap: 12 + (20 - 12) * 0.5 = 16, with a pace above 1 held at the end.
TEST(JoinedRows, TheTargetGap) {
  struct Case {
    const char* name;
    std::int32_t apart;
    float old_gap;
    float measured;
    float pace;
    float want;
  };
  const std::vector<Case> cases = {
      {"linear, halfway", 0, 40, 20, 0, 6.0f},      {"linear, no span", 0, 0, 20, 0, 0.0f},
      {"eased, halfway", 1, 0, 20, 0.5f, 16.0f},    {"eased, at the start", 1, 0, 20, 0.0f, 12.0f},
      {"eased, at the end", 1, 0, 20, 1.0f, 20.0f}, {"eased, past the end", 1, 0, 20, 3.0f, 20.0f},
  };
  for (const Case& c : cases) {
    JoinedRow joint;
    joint.apart = c.apart;
    joint.old_gap = c.old_gap;
    joint.value = 12.0f;
    EXPECT_FLOAT_EQ(joined_target_gap(joint, c.measured, 0.0f, c.pace), c.want) << c.name;
  }
}

// Rows a and c, each holding a join element (b and d); c is drawn 20 lower
// than laid out, so the pair shows a gap of 20 where layout leaves none.
struct Joined : List {
  Joined() {
    a = row("a", 0, 48);
    b = row("b", 0, 48, a);
    c = row("c", 48, 50);
    d = row("d", 48, 30, c);
    for (const std::uint32_t n : {b, d})
      rt->motion.scene.mount(id(n), MountDesc{std::nullopt, Rect{0, 0, 100, 10}, {}, {}, {}, 1.0f},
                             false, 0.0f);
    joint.first_row = id(a);
    joint.first_join = id(b);
    // The recorded heights are those of the join elements as laid out, 48 for b and 30 for d, not
    // those of the rows: c itself is 50 high.
    joint.first_join_height = 48.0f;
    joint.second_row = id(c);
    joint.second_join = id(d);
    joint.second_join_height = 30.0f;
    joint.old_gap = 40.0f;
    joint.value = 12.0f;
  }

  // Replaces the list's pairs with the current joint, so changes to joint must come before the
  // call. The shift of c is written by hand in place of a growth_rows result.
  GrowthPaint reorder() {
    state().joined = {joint};
    GrowthPaint out;
    out.reset(rt->tree.nodes.size());
    out.row_shift[c] = 20.0f;
    joined_row_reorder({rt->tree, rt->motion, out.row_shift, out.row_extent});
    return out;
  }

  std::uint32_t a = 0, b = 0, c = 0, d = 0;
  JoinedRow joint;
};

// The gap shows as 20 of an old 40, so the target is 12 * 20 / 40 = 6 and a moves down by 20 - 6 =
// 14. last_gap records the gap as measured, before that move.
TEST(JoinedRows, TheFirstRowMovesSoTheGapShowsAsTheTarget) {
  Joined t;
  // A reorder shift left in the state counts as movement; without one the pairs are dropped after
  // the pass.
  t.state().reorder.shifts[t.id(t.c)] = 5.0f;
  const GrowthPaint out = t.reorder();
  EXPECT_FLOAT_EQ(out.row_shift[t.a], 14.0f);
  ASSERT_EQ(t.state().joined.size(), 1u) << "a reordered list keeps its pairs";
  EXPECT_FLOAT_EQ(t.state().joined[0].last_gap, 20.0f);
}

TEST(JoinedRows, APairForAnotherLayoutIsPassedOver) {
  Joined t;
  // Half a unit off the laid height of 48 is enough for the pair to be ignored. The reorder shift
  // stays set, so the height is the one difference from the test above.
  t.joint.first_join_height = 48.5f;
  t.state().reorder.shifts[t.id(t.c)] = 5.0f;
  EXPECT_EQ(t.reorder().row_shift[t.a], 0.0f);
}

TEST(JoinedRows, PairsGoOnceNothingMoves) {
  Joined t;
  (void)t.reorder();
  // reorder() put a pair in just before the pass, so an empty list means that the pass removed it.
  EXPECT_TRUE(t.state().joined.empty());
}

TEST(JoinedRows, ALaterPairGoesFirst) {
  Joined t;
  const std::uint32_t e = t.row("e", 98, 40);
  const std::uint32_t f = t.row("f", 98, 40, e);
  t.rt->motion.scene.mount(t.id(f), MountDesc{std::nullopt, Rect{0, 0, 100, 10}, {}, {}, {}, 1.0f},
                           false, 0.0f);
  // The second pair joins c to e, whose gap shows as 0, and asks for -10:
  // c moves 10 down.
  JoinedRow later = t.joint;
  // d is laid from 48 to 78 and drawn 20 lower, so it ends at 98, just where f begins. Layout
  // alone would leave 20 between them.
  later.first_row = t.id(t.c);
  later.first_join = t.id(t.d);
  later.first_join_height = 30.0f;
  later.second_row = t.id(e);
  later.second_join = t.id(f);
  later.second_join_height = 40.0f;
  later.old_gap = 0.0f;
  later.value = -10.0f;
  t.state().reorder.shifts[t.id(t.c)] = 5.0f;
  // The pairs are taken from the back, because moving c changes the gap that the first pair
  // measures. Front to back, a would be placed from a gap of 20 and move 14, and c would then
  // slide away from it.
  t.state().joined = {t.joint, later};
  // The pass is called directly because reorder() would overwrite the two pairs with one.
  GrowthPaint out;
  out.reset(t.rt->tree.nodes.size());
  out.row_shift[t.c] = 20.0f;
  joined_row_reorder({t.rt->tree, t.rt->motion, out.row_shift, out.row_extent});
  // The earlier pair then sees a gap of 30: three quarters of the way from
  // 0 to 40, so it asks for 9 and a moves 21.
  EXPECT_FLOAT_EQ(out.row_shift[t.c], 30.0f);
  EXPECT_FLOAT_EQ(out.row_shift[t.a], 21.0f);
}

}  // namespace
}  // namespace tarn
