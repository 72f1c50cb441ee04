/*
 * Checks searches over the node tree and two small state machines that decide where wheel and
 * touch input goes. The tree searches start from a node index and answer with an index and a found
 * flag, or with a plain yes or no; the recovery search is handed its candidate tests, so the order
 * it asks in can be recorded. The wheel latch pairs ids with targets so that queued events still
 * find theirs. The touch arbiter takes one event at a time, updates its phase, claim and target,
 * and returns the actions to carry out, so an expectation depends on the events before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/interaction/touch_arbiter.h"
#include "tarn/runtime/interaction/wheel_latch.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;

// Without a label the node's semantics are left as they are, possibly absent, so nav below is a
// landmark by role alone. With one, semantics are made first because the label is stored there.
void set_role(Runtime& rt, std::uint32_t i, std::string_view role,
              std::optional<std::string> label = std::nullopt) {
  rt.tree.nodes[i].role = role;
  if (label) {
    if (!rt.tree.nodes[i].semantics) rt.tree.nodes[i].semantics = base::Rc<Semantics>::make();
    rt.tree.nodes[i].semantics->make_mut().label = std::move(label);
  }
}

TEST(FocusQueries, Landmarks) {
  auto rt = make_runtime();
  const auto root = add_node(*rt, std::nullopt, "root");
  const auto nav = add_node(*rt, root, "nav");
  const auto region = add_node(*rt, nav, "region");
  const auto named = add_node(*rt, nav, "named");
  const auto leaf = add_node(*rt, region, "leaf");
  const auto inner = add_node(*rt, named, "inner");
  set_role(*rt, nav, "navigation");
  // A label of only a space and a tab counts as no name, so the search from leaf passes region and
  // ends at nav. The search from inner stops at named.
  set_role(*rt, region, "region", " \t");
  set_role(*rt, named, "region", "Results");
  const FoundIndex in_unnamed = nearest_landmark(rt->tree.nodes, leaf);
  EXPECT_TRUE(in_unnamed.found);
  EXPECT_EQ(in_unnamed.index, nav) << "a region without a name is no landmark";
  EXPECT_EQ(nearest_landmark(rt->tree.nodes, inner).index, named);
  // With no landmark up the chain, index is still filled in, here with root, so found has to be
  // read before index.
  const FoundIndex none = nearest_landmark(rt->tree.nodes, root);
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.index, root);
}

TEST(FocusQueries, PathWithin) {
  struct Case {
    std::string a, b;
    bool within;
  };
  // Containment goes by whole path segments: a/bc starts with the text a/b yet is not inside it,
  // while a/b/c is. A path is within itself, and a parent is not within its child.
  const std::vector<Case> cases = {
      {"a/bc", "a/b", false}, {"a/b/c", "a/b", true}, {"a/b", "a/b", true},
      {"x/y", "", true},      {"a", "a/b", false},
  };
  for (const Case& c : cases) {
    std::vector<RetainedNode> nodes(2);
    nodes[0].path = c.a;
    nodes[1].path = c.b;
    EXPECT_EQ(path_within(nodes, 0, 1), c.within) << c.a << " in " << c.b;
  }
}

TEST(FocusQueries, AncestorsVisible) {
  auto rt = make_runtime();
  const auto root = add_node(*rt, std::nullopt, "root");
  const auto panel = add_node(*rt, root, "panel");
  const auto button = add_node(*rt, panel, "button");
  EXPECT_TRUE(ancestors_visible(rt->tree.nodes, button));
  rt->tree.nodes[panel].opacity = 0.0f;
  EXPECT_FALSE(ancestors_visible(rt->tree.nodes, button)) << "a transparent ancestor";
  // Opacity goes back to 1 so that the disabled root alone can make the next answer false. Root is
  // the button's grandparent, so the check reaches past the direct parent.
  rt->tree.nodes[panel].opacity = 1.0f;
  rt->tree.nodes[root].semantics = base::Rc<Semantics>::make();
  rt->tree.nodes[root].semantics->make_mut().disabled = 1;
  EXPECT_FALSE(ancestors_visible(rt->tree.nodes, button));
}

// Tests answering 1 for the listed indexes, `stop` for those marked stop.
FocusCandidateTest accepting(std::vector<std::uint32_t> yes, std::vector<std::uint32_t> stops = {},
                             std::vector<std::uint32_t>* seen = nullptr) {
  // The lists are copied into the test, but seen is copied as a pointer, so the vector behind it
  // must outlive the test. Stops are looked up first: an index in both lists answers 3.
  return [=](std::uint32_t i) -> std::uint32_t {
    if (seen) seen->push_back(i);
    if (std::ranges::find(stops, i) != stops.end()) return 3;
    return std::ranges::find(yes, i) != yes.end() ? 1 : 0;
  };
}

TEST(FocusRecovery, SearchOrder) {
  // The lost node was index 5 of a parent spanning 3..8, inside the root 0..10.
  const std::vector<AncestorRange> ranges{{3, 8}, {0, 10}};
  std::vector<std::uint32_t> seen;
  std::array<FocusCandidateTest, 3> tests{accepting({}, {}, &seen), accepting({}), accepting({})};
  FocusRecovery r = find_focus_recovery(false, 5, ranges, tests);
  EXPECT_FALSE(r.found);
  // Ranges exclude their end. Each is searched from the lost index forward to its end, then
  // backward to its start: 6, 7, 4, 3 for 3..8, then 6 to 9 and 4 down to 0 for 0..10. Index 5 is
  // not asked about, and the outer range asks about the inner nodes again. Only the first test
  // records what it sees.
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{6, 7, 4, 3, 6, 7, 8, 9, 4, 3, 2, 1, 0}));
  EXPECT_EQ(r.index, 0u);

  struct Case {
    std::vector<std::uint32_t> yes;
    std::uint32_t index;
  };
  // With 7 and 4 accepted, forward wins over backward; with 4 and 1, the inner range is used up
  // first; with 3 and 9, even the inner range's first node comes before the outer range.
  for (const Case& c : std::vector<Case>{{{7, 4}, 7}, {{4, 1}, 4}, {{3, 9}, 3}, {{9}, 9}}) {
    std::array<FocusCandidateTest, 3> t{accepting(c.yes), accepting({}), accepting({})};
    r = find_focus_recovery(false, 5, ranges, t);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.index, c.index);
  }
}

TEST(FocusRecovery, StopsAndLaterPasses) {
  const std::vector<AncestorRange> ranges{{3, 8}, {0, 10}};
  // The first pass meets the stop at 3 as well but goes on, since 3 begins a range. The run that
  // asks for the second pass shows this by returning 9.
  std::array<FocusCandidateTest, 3> stop_at_parent{accepting({}, {3}), accepting({9}),
                                                   accepting({}, {3})};
  FocusRecovery r = find_focus_recovery(false, 5, ranges, stop_at_parent);
  EXPECT_TRUE(r.found) << "the third pass returns a stop at a range's first node";
  EXPECT_EQ(r.index, 3u);
  EXPECT_EQ(r.code, 3u);
  r = find_focus_recovery(true, 5, ranges, stop_at_parent);
  EXPECT_EQ(r.index, 9u) << "the second pass runs only when asked";

  // Index 6 does not begin a range, so the first pass returns the stop itself with its code; the
  // other two tests accept nothing.
  std::array<FocusCandidateTest, 3> stop_at_sibling{accepting({}, {6}), accepting({}),
                                                    accepting({})};
  r = find_focus_recovery(false, 5, ranges, stop_at_sibling);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.index, 6u);
  EXPECT_EQ(r.code, 3u);
}

TEST(WheelLatch, TargetsCarryOverWhileTheOldLatchsEventsWait) {
  WheelLatch latch;
  latch.restart(false);
  const std::uint32_t first = latch.id;
  latch.target = WheelToElement{"a"};

  // The argument says whether events of the old latch still wait. With true, the old id and target
  // move to the previous slot while the current target starts empty.
  latch.restart(true);
  EXPECT_NE(latch.id, first);
  EXPECT_TRUE(std::holds_alternative<WheelToNothing>(latch.target));
  const auto* kept = std::get_if<WheelToElement>(&latch.target_of(first));
  ASSERT_TRUE(kept) << "a queued event of the old latch still reaches what took it";
  EXPECT_EQ(kept->path, "a");

  latch.target = WheelToVertical{};
  latch.restart(false);
  EXPECT_TRUE(std::holds_alternative<WheelToNothing>(latch.previous_target))
      << "nothing of the old latch waits: its target goes";

  // Looking up an unknown id changes the latch: 99 is written over the previous id, and the target
  // b stored there is gone.
  latch.previous_target = WheelToElement{"b"};
  EXPECT_TRUE(std::holds_alternative<WheelToNothing>(latch.target_of(99)))
      << "an unknown id takes the older slot, empty";
  EXPECT_EQ(latch.previous_id, 99u);
}

using C = CaptureEffect;
using P = TouchArbiterPhase;

TEST(TouchArbiter, Events) {
  TouchArbiter t;
  // Both scrollers are stopped, but the touch follows the vertical one: target 9 with value 120.
  EXPECT_EQ(
      t.step(TouchStart{true, 4, 0.0, true, 9, 120.0}),
      (std::vector<TouchAction>{{C::StopHorizontal, 0, 0, 4, 0}, {C::StopVertical, 0, 0, 9, 0}}));
  EXPECT_EQ(t.target, 9u);
  EXPECT_EQ(t.value, 120.0);
  // A scroll report counts only if its claim flag matches the arbiter's. The touch is unclaimed
  // here, so false is answered and true is ignored.
  EXPECT_EQ(t.step(TouchScrolled{9, 130.0, 2.0f, false}),
            (std::vector<TouchAction>{{C::HoldBounds, 0, 0, 9, 130.0}}));
  EXPECT_TRUE(t.step(TouchScrolled{9, 130.0, 2.0f, true}).empty()) << "claim flags differ";

  // Claiming for node 4 replaces the target and value without an action; the 1.0 given here comes
  // back as the last value of the DragTo below.
  EXPECT_TRUE(t.step(TouchTargets{true, 4, 1.0, false, 0, 0.0, true}).empty());
  EXPECT_EQ(t.phase, P::Tracking);
  EXPECT_TRUE(t.claimed);
  EXPECT_EQ(t.step(TouchDragMove{4, 33.0f}),
            (std::vector<TouchAction>{{C::DragTo, 1, 33.0f, 4, 1.0}}));
  EXPECT_EQ(t.step(TouchEnd{1, 4, 500.0f}),
            (std::vector<TouchAction>{{C::Fling, 1, 500.0f, 4, 0}}));
  EXPECT_EQ(t.phase, P::Released);
  EXPECT_EQ(t.step(TouchScrolled{4, 10.0, 3.0f, true}),
            (std::vector<TouchAction>{{C::Coast, 1, 3.0f, 4, 10.0}}));

  t.step(TouchCapture{true});
  EXPECT_EQ(t.phase, P::Released) << "kept";
  // From here the end, the new targets and the claimed press all leave the phase at Dropped,
  // though the claimed press still stops the horizontal scroller.
  t.step(TouchCapture{false});
  EXPECT_EQ(t.phase, P::Dropped);
  EXPECT_TRUE(t.step(TouchEnd{1, 4, 0.0f}).empty()) << "a deadline once dropped";
  EXPECT_EQ(t.phase, P::Dropped);
  EXPECT_TRUE(t.step(TouchTargets{false, 0, 0, true, 8, 5.0, false}).empty());
  EXPECT_EQ(t.target, 4u) << "a dropped touch ignores targets";

  EXPECT_EQ(t.step(TouchStart{true, 4, 2.0, false, 0, 0.0}),
            (std::vector<TouchAction>{{C::StopHorizontal, 0, 0, 4, 0}}));
  EXPECT_EQ(t.phase, P::Dropped) << "a claimed press is not taken once dropped";
  // With only a vertical scroller the press is unclaimed, so it is taken and the arbiter leaves
  // Dropped.
  t.step(TouchStart{false, 0, 0.0, true, 8, 50.0});
  EXPECT_EQ(t.phase, P::Pressed);
  EXPECT_FALSE(t.claimed);
  EXPECT_EQ(t.target, 8u);
}

TEST(TouchArbiter, SecondTargetTracksTheScroller) {
  TouchArbiter t;
  t.step(TouchTargets{true, 4, 1.0, false, 0, 0.0, true});
  t.step(TouchTargets{false, 0, 0.0, true, 9, 77.0, false});
  EXPECT_EQ(t.phase, P::Tracking);
  EXPECT_FALSE(t.claimed);
  EXPECT_EQ(t.target, 9u);
  EXPECT_EQ(t.value, 77.0) << "taken while the touch was claimed";
  // The value was taken at the moment the claim ended, 77. The touch is now unclaimed and
  // Tracking, so 88 is ignored although the target is the same.
  t.step(TouchTargets{false, 0, 0.0, true, 9, 88.0, false});
  EXPECT_EQ(t.value, 77.0) << "unclaimed in phase 1 keeps the old value";
}

}  // namespace
}  // namespace tarn
