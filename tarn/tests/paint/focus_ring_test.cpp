/*
 * Checks which ring style a node ends up with, which nodes show a ring for the current focus, and
 * the geometry of the ring that is drawn. choose_ring is tested as a plain function over a table
 * of hand-built inputs. The tree queries run on a small Runtime instead, where focus_set moves the
 * focus by node key, so what they expect depends on the latest such call. The last test needs no
 * tree: it pushes one ring into a display list and reads the instance back.
 */
#include "tarn/runtime/paint/build/primitives/focus_ring.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/focus_change.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarn-text/context.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

const Color kBlue{0, 0, 1, 1};
const RingStyle kOwn{kBlue, 2, 2};
const RingStyle kOutline{{1, 0, 0, 1}, 1, 0};
const RingStyle kDefault = theme_default_ring({0, 1, 0, 1});

// Carries the same colour, width and offset as kOwn, so the two must change together: the table
// below expects kOwn wherever this ring wins.
Behaviour with_ring() {
  Behaviour b;
  b.focus_ring = FocusRing{kBlue, 2, 2};
  return b;
}

// The rows follow the order of precedence: default ring, ring key, focus within, shown focus, then
// the outline or nothing. The first row qualifies for several of these at once and still expects
// kDefault.
TEST(ChooseRing, FirstMatchWins) {
  Behaviour keyed = with_ring();
  // The target is matched with the last segment of the focused path. app/wrap does not contain
  // app/form/field, so the ring key works without any ancestry.
  keyed.focus_ring_target = "field";
  Behaviour within = with_ring();
  within.ring_within = 1;
  Behaviour within_visible = within;
  // With this condition the ring also needs the last RingFocus flag: focus on app/form/field gives
  // no ring while it is false and kOwn once it is true.
  within_visible.ring_condition = 1;
  // The rows keep the addresses of these behaviours, so they have to outlive the table.
  const Behaviour own = with_ring();
  const Behaviour none;
  struct Case {
    const char* name;
    NodeRing node;
    RingFocus focus;
    std::optional<RingStyle> ring;
  };
  const RingFocus on_field{"app/form/field", true, false};
  // Differs from on_field only in the second flag. A ring key needs that flag, while a ring for
  // focus within shows without it.
  const RingFocus pointer_on_field{"app/form/field", false, false};
  // app/for is a string prefix of app/form/field but not its ancestor, so a path comparison has to
  // stop at a slash.
  const std::vector<Case> cases = {
      {"default ring", {"app/x", &own, true, true, kOutline}, on_field, kDefault},
      {"ring key", {"app/wrap", &keyed, false, false, kOutline}, on_field, kOwn},
      {"ring key, pointer focus",
       {"app/wrap", &keyed, false, false, std::nullopt},
       pointer_on_field,
       std::nullopt},
      // A ring key that fails ends in the outline even where focus shows.
      {"ring key elsewhere",
       {"app/wrap", &keyed, false, true, kOutline},
       {"app/form/other", true, false},
       kOutline},
      {"focus within", {"app/form", &within, false, false, std::nullopt}, pointer_on_field, kOwn},
      {"focus on itself", {"app/form/field", &within, false, false, std::nullopt}, on_field, kOwn},
      {"a sibling path", {"app/for", &within, false, false, kOutline}, on_field, kOutline},
      {"within, while visible only",
       {"app/form", &within_visible, false, false, std::nullopt},
       on_field,
       std::nullopt},
      {"within, visible",
       {"app/form", &within_visible, false, false, std::nullopt},
       {"app/form/field", true, true},
       kOwn},
      {"shows focus", {"app/b", &own, false, true, kOutline}, on_field, kOwn},
      {"shows focus, no style", {"app/b", &none, false, true, kOutline}, on_field, kOutline},
      {"no behaviour", {"app/b", nullptr, false, true, kOutline}, on_field, kOutline},
      {"nothing", {"app/b", &own, false, false, std::nullopt}, on_field, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<RingStyle> ring = choose_ring(c.node, c.focus, kDefault);
    // Has to end the test on a mismatch, since the checks below dereference both optionals.
    ASSERT_EQ(ring.has_value(), c.ring.has_value()) << c.name;
    if (!ring) continue;
    EXPECT_EQ(ring->width, c.ring->width) << c.name;
    EXPECT_EQ(ring->offset, c.ring->offset) << c.name;
    EXPECT_EQ(ring->color, c.ring->color) << c.name;
  }
}

// root (0) > listbox (1, focusable) > row (2, focusable);
// root > group (3) > plain (4, focusable) > label (5);
// root > button (6, press handler).
class FocusTree : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto add = [&](std::optional<std::uint32_t> parent, std::string path,
                         std::string_view role, bool focusable) {
      RetainedNode n;
      n.parent = parent;
      // Taken before the path is moved from. "root/list/row" gives "row"; "root" has no slash, so
      // npos + 1 wraps to 0 and the whole string is the key.
      n.key = path.substr(path.rfind('/') + 1);
      n.path = std::move(path);
      n.role = role;
      if (focusable) {
        Semantics s;
        s.behaviour_mut().focusable = 1;
        n.semantics = base::Rc<Semantics>::make(std::move(s));
      }
      runtime_.tree.nodes.push_back(std::move(n));
    };
    // The tests address nodes by the order of these calls, 0 to 6, and a parent is the index of an
    // earlier call.
    add(std::nullopt, "root", "group", false);
    add(0u, "root/list", "listbox", true);
    add(1u, "root/list/row", "group", true);
    add(0u, "root/group", "group", false);
    add(3u, "root/group/plain", "group", true);
    add(4u, "root/group/plain/label", "text", false);
    // Added as not focusable: the press handler set below is what makes the button count as
    // focusable.
    add(0u, "root/button", "button", false);
    Handlers h;
    h.on_press = shared_typed_handler<void(HandlerCx&)>([](HandlerCx&) {});
    runtime_.tree.nodes[6].handlers = base::Rc<Handlers>::make(std::move(h));
  }
  Runtime runtime_{800, 600, 1, 0, TextContext::empty()};
};

TEST_F(FocusTree, FocusableAncestorsAndCompositeRoles) {
  const std::span<const RetainedNode> nodes = runtime_.tree.nodes;
  EXPECT_TRUE(is_focusable(nodes, 4));
  EXPECT_TRUE(is_focusable(nodes, 6)) << "a press handler on a button";
  EXPECT_FALSE(is_focusable(nodes, 3));
  // The search starts above the node itself: row finds the listbox, while plain, though focusable,
  // finds nothing in its group or the root.
  EXPECT_EQ(focusable_ancestor(nodes, 2).index, 1u);
  EXPECT_TRUE(focusable_ancestor(nodes, 2).found);
  EXPECT_FALSE(focusable_ancestor(nodes, 4).found);
  EXPECT_TRUE(is_composite_role(nodes, 1));
  EXPECT_FALSE(is_composite_role(nodes, 2));
}

TEST_F(FocusTree, RingsShowOnTheFocusedElementAndWhatItHolds) {
  EXPECT_FALSE(shows_focus_ring(runtime_.tree.nodes, runtime_.focus_state.focus, 4, false))
      << "nothing focused";
  focus_set(focus_move_records(runtime_), "plain", 1);
  EXPECT_TRUE(shows_focus_ring(runtime_.tree.nodes, runtime_.focus_state.focus, 4, false));
  // The label is not focusable, so it shares the ring state of plain above it; the row further
  // down is focusable and does not share the listbox's.
  EXPECT_TRUE(shows_focus_ring(runtime_.tree.nodes, runtime_.focus_state.focus, 5, false))
      << "its label";
  EXPECT_FALSE(shows_focus_ring(runtime_.tree.nodes, runtime_.focus_state.focus, 3, false))
      << "not its container";
  focus_set(focus_move_records(runtime_), "list", 1);
  EXPECT_TRUE(shows_focus_ring(runtime_.tree.nodes, runtime_.focus_state.focus, 1, false));
  EXPECT_FALSE(shows_focus_ring(runtime_.tree.nodes, runtime_.focus_state.focus, 2, false))
      << "a focusable row inside it keeps its own ring to itself";
  // Puts the focus back on plain, so that only the last argument differs from the first positive
  // check.
  focus_set(focus_move_records(runtime_), "plain", 1);
  EXPECT_FALSE(shows_focus_ring(runtime_.tree.nodes, runtime_.focus_state.focus, 4, true))
      << "every focusable draws a ring";
  focus_set(focus_move_records(runtime_), "plain", 0);
  EXPECT_FALSE(shows_focus_ring(runtime_.tree.nodes, runtime_.focus_state.focus, 4, false))
      << "focus came from the pointer";
}

TEST_F(FocusTree, TheDefaultRingFallsOnPlainFocusablesOutsideComposites) {
  focus_set(focus_move_records(runtime_), "plain", 1);
  EXPECT_EQ(default_ring_node(runtime_.tree.nodes, runtime_.focus_state.focus, false), 4u);
  EXPECT_EQ(default_ring_node(runtime_.tree.nodes, runtime_.focus_state.focus, true), std::nullopt)
      << "a link of its text has focus";
  // The row is a plain focusable like node 4; only its listbox parent rules the default ring out.
  focus_set(focus_move_records(runtime_), "row", 1);
  EXPECT_EQ(default_ring_node(runtime_.tree.nodes, runtime_.focus_state.focus, false), std::nullopt)
      << "the listbox manages its rows";
  focus_set(focus_move_records(runtime_), "button", 1);
  EXPECT_EQ(default_ring_node(runtime_.tree.nodes, runtime_.focus_state.focus, false), std::nullopt)
      << "handlers style their own focus";
  focus_set(focus_move_records(runtime_), "plain", 0);
  EXPECT_EQ(default_ring_node(runtime_.tree.nodes, runtime_.focus_state.focus, false),
            std::nullopt);
}

// Each side moves out by 3: x and y go from 10 to 7, and 100 by 40 becomes 106 by 46. The rounded
// corner grows along, from 6 to 9, but square corners stay at 0.
TEST(DefaultRing, AFocusedPlainContainerGrowsByThreePixels) {
  DisplayList list;
  push_ring(list, PaintBox{{10, 10, 100, 40}, {6, 0, 0, 0}, kUnboundedClip, {}}, kDefault, 1, 1,
            {});
  ASSERT_EQ(list.instances.size(), 1u);
  EXPECT_EQ(list.instances[0].rect, (Vec4{7, 7, 106, 46}));
  EXPECT_EQ(list.instances[0].radii, (Vec4{9, 0, 0, 0}));
  EXPECT_EQ(list.instances[0].params.x, 3);
}

}  // namespace
}  // namespace tarn
