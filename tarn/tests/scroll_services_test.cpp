/*
 * Checks the helpers behind scroll visuals with hand-set numbers: the width and start opacity of
 * an edge fade, the fades and clip of a whole container, offsets held while a follower moves, and
 * the search for a stuck sticky ancestor. The fade tests go from the single-edge function to
 * scroll_edge_fades, which applies it per edge from the scroll state. The held-offset test is a
 * sequence in which every advance works on the entries the previous one left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tarn-motion/follower.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/edge_fades.h"
#include "tarn/runtime/scroll/held_offsets.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;

TEST(EdgeFadeWidth, SmoothFadeDeepensWithTheDistance) {
  const EdgeFadeSpec smooth;
  EXPECT_EQ(edge_fade_width(smooth, 20.0f, 0.0, 1.0f).width, 0.0f) << "nothing beyond the edge";
  // The start opacity stops near 0.995 instead of reaching 1, which keeps the width finite: 20 /
  // (1 - 0.995) is about 4000.
  const EdgeFadeWidth just = edge_fade_width(smooth, 20.0f, 1e-4, 1.0f);
  EXPECT_NEAR(just.start_opacity, 0.995f, 1e-3);
  EXPECT_NEAR(just.width, 20.0f / (1.0f - just.start_opacity), 1.0f);
  const EdgeFadeWidth half = edge_fade_width(smooth, 20.0f, 7.5, 1.0f);
  EXPECT_NEAR(half.start_opacity, 0.5f, 1e-5) << "smoothstep's inverse at g = 0.5";
  // The fade is complete at a distance of 15, so 7.5 above is its halfway point.
  const EdgeFadeWidth full = edge_fade_width(smooth, 20.0f, 15.0, 1.0f);
  EXPECT_EQ(full.start_opacity, 0.0f);
  EXPECT_EQ(full.width, 20.0f);
  EXPECT_EQ(edge_fade_width(smooth, 0.0f, 15.0, 1.0f).width, 0.0f);
}

TEST(EdgeFadeWidth, KindsAndHardEdges) {
  EdgeFadeSpec inverted{.inverted = true};
  EXPECT_EQ(edge_fade_width(inverted, 20.0f, 15.0, 1.0f).width, -20.0f);
  // The inverted fade is linear in the distance: 1 - 3 / 15 = 0.8.
  EXPECT_NEAR(edge_fade_width(inverted, 20.0f, 3.0, 1.0f).start_opacity, 0.8f, 1e-6);
  EdgeFadeSpec curve{.kind = EdgeFadeSpec::Kind::Curve,
                     .curve = {{{0.5f, 0.5f}, {0.25f, 0.1f}, {0.75f, 0.9f}}}};
  const EdgeFadeWidth c = edge_fade_width(curve, 10.0f, 7.5, 1.0f);
  EXPECT_NEAR(c.start_opacity, 0.5f, 1e-6);
  // The curve's width is the mark plus the usual length over one minus the start opacity, here 10
  // / (1 - 0.5) = 20.
  EXPECT_NEAR(c.width, kCurveFadeMark + 20.0f, 1e-2);
  EdgeFadeSpec hard{.hard = true};
  // A hard edge is as wide as the scaled distance, 4 × 2 = 8, up to the length: 400 × 2 is cut to
  // 20.
  EXPECT_EQ(edge_fade_width(hard, 20.0f, 4.0, 2.0f).width, 8.0f);
  EXPECT_EQ(edge_fade_width(hard, 20.0f, 400.0, 2.0f).width, 20.0f);
  EXPECT_EQ(edge_fade_width(hard, 20.0f, 0.0, 2.0f).width, 0.0f);
}

TEST(ScrollEdgeFades, EdgesWithContentBeyondThem) {
  auto rt = make_runtime();
  const auto node = add_node(*rt, std::nullopt, "list");
  const std::array<float, 4> clip{0.0f, 0.0f, 100.0f, 200.0f};
  EXPECT_EQ(
      scroll_edge_fades(rt->scroll.states, rt->tree.nodes[node], {1, 2, 3, 4}, clip, 2.0f, false, 0)
          .fades,
      (std::array<float, 4>{2, 4, 6, 8}))
      << "no scroll state: the base fades, scaled";
  rt->tree.nodes[node].semantics = base::Rc<Semantics>::make();
  Semantics& s = rt->tree.nodes[node].semantics->make_mut();
  s.scroll = ScrollSetting::Scrolls;
  s.edge_fades.length = 12.0f;
  s.edge_fades.leading.length = 12.0f;
  ScrollState& state = rt->scroll.states.state(rt->tree.nodes[node].node_id);
  // At y = 0 nothing lies above and 500 lies below, well past the 15 needed for a full fade.
  state.y_max = 500.0;
  state.y = 0.0;
  EdgeFadesResult r =
      scroll_edge_fades(rt->scroll.states, rt->tree.nodes[node], {}, clip, 1.0f, false, 0);
  EXPECT_EQ(r.fades[1], 0.0f) << "at the top";
  EXPECT_EQ(r.fades[3], 12.0f) << "full fade at the bottom";
  EXPECT_EQ(r.clip, clip) << "a fade starting at opacity 0 keeps the clip";
  // Half of 15 gives a start opacity of 0.5, so the width is 12 / 0.5 = 24 and the clip's top
  // moves from 0 to -(24 × 0.5) = -12.
  state.y = 7.5;
  r = scroll_edge_fades(rt->scroll.states, rt->tree.nodes[node], {}, clip, 1.0f, false, 0);
  EXPECT_NEAR(r.fades[1], 24.0f, 1e-3);
  EXPECT_NEAR(r.clip[1], -12.0f, 1e-3) << "the clip moves up by width × start opacity";
  EXPECT_EQ(r.fades[0], 0.0f) << "vertical only";
  // The offset is still 7.5, so only this switch can take the top fade away.
  s.edge_fades.trailing_only = true;
  r = scroll_edge_fades(rt->scroll.states, rt->tree.nodes[node], {}, clip, 1.0f, false, 0);
  EXPECT_EQ(r.fades[1], 0.0f);
}

TEST(HeldOffsets, TrackingShrinksWithTheFollowerThenSprings) {
  SpringFollower follower;
  follower.goal = 100.0f;
  follower.position = 50.0f;
  HeldOffsets held;
  held.entries = {{HeldOffset::Mode::Tracking, -40.0f, 0.0f, 0.0f, 7},
                  {HeldOffset::Mode::Tracking, 5.0f, 0.0f, 0.0f, 8}};
  EXPECT_TRUE(held.advance(7, follower, 0.3f, 0.0f, 4, 0.0f));
  EXPECT_FLOAT_EQ(held.entries[0].offset, -20.0f) << "half the follower's travel is left";
  // The offset went from -40 to -20 in four steps of 1/240 second, so the velocity is 1200 per
  // second.
  EXPECT_FLOAT_EQ(held.entries[0].velocity, 20.0f / (4.0f / 240.0f));
  EXPECT_EQ(held.entries[1].offset, 5.0f) << "another owner's entry";

  follower.position = 100.0f;
  EXPECT_FALSE(held.advance(7, follower, 0.3f, 0.0f, 1, 0.0f)) << "arrived: the entry goes";
  // Only owner 8's entry is left, and the lines below need it at index 0.
  ASSERT_EQ(held.entries.size(), 1u);

  held.entries[0].owner = 7;  // points with the travel: springs to 0
  follower.position = 0.0f;
  int frames = 0;
  // advance returns true while the owner still has an entry in motion. The bound ends the test if
  // the spring never settles.
  while (held.advance(7, follower, 0.3f, 0.0f, 4, 0.001f))
    ASSERT_LT(++frames, 1000);
  // More than three calls shows that the offset eases to 0 instead of jumping there.
  EXPECT_GT(frames, 3);
}

TEST(StuckStickyAncestor, FindsTheHeaderThatHoldsTheView) {
  auto rt = make_runtime();
  const auto root = add_node(*rt, std::nullopt, "root");
  const auto header = add_node(*rt, root, "header");
  const auto row = add_node(*rt, header, "row");
  // Holds one offset per node, indexed like the tree. The single-element list at the end does not
  // match the three nodes, so it is refused.
  std::vector<float> offsets(3, 0.0f);
  EXPECT_FALSE(stuck_sticky_ancestor(offsets, {}, rt->tree.nodes, true, row, 99).found);
  offsets[header] = 4.0f;
  EXPECT_FALSE(stuck_sticky_ancestor(offsets, {}, rt->tree.nodes, true, row, 99).found)
      << "stuck but neither sticky nor named";
  // Naming "root/header" here is what lets the header count, though it is not sticky itself.
  const std::vector<ScrollAnchor> anchors{{"root/header/row", "root", 0.0, "root/header", 0.0f}};
  // 99 is no node's index, so the walk up from the row is not cut short.
  StickyAncestor a = stuck_sticky_ancestor(offsets, anchors, rt->tree.nodes, true, row, 99);
  EXPECT_TRUE(a.found);
  EXPECT_EQ(a.index, header);
  // The header would match, but the stop node is tested first: its index comes back with found
  // false.
  a = stuck_sticky_ancestor(offsets, anchors, rt->tree.nodes, true, row, header);
  EXPECT_FALSE(a.found);
  EXPECT_EQ(a.index, header) << "stops at the stop node";
  EXPECT_FALSE(stuck_sticky_ancestor(offsets, anchors, rt->tree.nodes, false, row, 99).found);
  EXPECT_FALSE(stuck_sticky_ancestor({4.0f}, anchors, rt->tree.nodes, true, row, 99).found)
      << "offsets that are not current";
}

}  // namespace
}  // namespace tarn
