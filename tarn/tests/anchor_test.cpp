/*
 * Checks how an element tied to another by an `AnchorSpec` is placed: the pure position rule, the
 * read-back that copies layout boxes into the tree, the visual rectangle, the chain of scales, and
 * the paint step. The tests build a small tree with `add_node`, then either fill a `LayoutStore`
 * and run `apply_layout_results`, or write `laid_rect` straight into the nodes and ask the
 * function under test. Layout places are relative to the parent, while `laid_rect` is in window
 * coordinates, so most expected numbers are sums along the tree. A node and its box are joined by
 * `layout_index`, which must be set before a box is written or read through it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarn-layout/store.h"
#include "tarn/runtime/anchor/chain.h"
#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/anchor/place_anchored.h"
#include "tarn/runtime/anchor/placement.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

// The read-back's list of anchored nodes, as the relayout finds them.
std::vector<std::uint32_t> anchored_nodes(std::span<const RetainedNode> nodes) {
  std::vector<std::uint32_t> anchored;
  // Index 0 is passed over, so an anchor on the first node would not be listed. The indices come
  // out in ascending order, and a tree of one node or none gives an empty list.
  for (std::uint32_t i = 1; i < nodes.size(); ++i)
    if (nodes[i].anchor()) anchored.push_back(i);
  return anchored;
}

using test::add_node;
using test::make_runtime;

AnchorSpec spec(AnchorSide side, std::uint8_t align = 0, float gap = 0.0f, bool snap = false) {
  AnchorSpec s;
  // The key equals the one `AnchoredTree` gives its button, so a spec made here finds that button
  // unless the caller sets another key.
  s.key = "anchor";
  s.side = side;
  s.align = align;
  s.gap = gap;
  s.snap = snap;
  return s;
}

// The node gets a fresh `Extras` holding nothing but the anchor, so whatever extras it had before
// are replaced, not merged.
void anchor_node(Runtime& rt, std::uint32_t index, const AnchorSpec& s) {
  Extras extras;
  extras.anchor = s;
  rt.tree.nodes[index].extras = base::Rc<Extras>::make(std::move(extras));
}

// Takes left, top, right and bottom in window coordinates and keeps `size` in step with them: {10,
// 20, 90, 70} gives 80 by 50. `local_pos` is left alone, so this suits functions that work from
// the laid rectangle.
void lay(Runtime& rt, std::uint32_t index, Corners r) {
  rt.tree.nodes[index].laid_rect = r;
  rt.tree.nodes[index].size = {r[2] - r[0], r[3] - r[1]};
}

// The case "below near the bottom" shows the flip: 280 + 4 + 60 is 344, past 300 - 8, so the
// element goes to 250 - 4 - 60 = 186. When neither side has room the preferred side stays, as with
// 280 + 4 = 284 for an element 290 tall, but its start is held at 8 or more. Across the anchor, an
// end-aligned left edge of 50 - 100 = -50 crosses the margin and start alignment gives 10 instead.
TEST(AnchoredPosition, FlipsSidesAndKeepsEightFromTheWindowEdges) {
  constexpr std::uint8_t kStart = 0, kCenter = 1, kEnd = 2;
  struct Case {
    const char* name;
    AnchorSpec spec;
    Corners anchor;
    Point size;
    // The expected top-left corner in the window, after any flip, margin and snapping.
    Point want;
  };
  // A 400 by 300 window.
  const Case cases[] = {
      {"below, room below",
       spec(AnchorSide::Bottom, kStart, 4),
       {100, 20, 160, 40},
       {100, 60},
       {100, 44}},
      {"below near the bottom flips above",
       spec(AnchorSide::Bottom, kStart, 4),
       {100, 250, 160, 280},
       {100, 60},
       {100, 186}},
      {"above near the top flips below",
       spec(AnchorSide::Top, kStart, 4),
       {100, 10, 160, 30},
       {50, 40},
       {100, 34}},
      {"above with room on neither side keeps 8 from the top",
       spec(AnchorSide::Top, kStart, 4),
       {100, 10, 160, 290},
       {50, 40},
       {100, 8}},
      {"the main axis may run past the far edge",
       spec(AnchorSide::Bottom, kStart, 4),
       {100, 260, 160, 280},
       {50, 290},
       {100, 284}},
      {"end alignment crossing the left margin takes start",
       spec(AnchorSide::Bottom, kEnd),
       {10, 100, 50, 120},
       {100, 20},
       {10, 120}},
      {"start alignment crossing the right margin takes end",
       spec(AnchorSide::Bottom, kStart),
       {350, 100, 390, 120},
       {100, 20},
       {290, 120}},
      {"centred", spec(AnchorSide::Bottom, kCenter), {100, 100, 200, 120}, {50, 20}, {125, 120}},
      {"wider than the window less 16 sits at 8",
       spec(AnchorSide::Bottom, kStart),
       {100, 100, 160, 120},
       {390, 20},
       {8, 120}},
      {"right of the anchor",
       spec(AnchorSide::Right, kStart, 5),
       {100, 100, 150, 130},
       {60, 20},
       {155, 100}},
      {"left without room flips right",
       spec(AnchorSide::Left, kStart, 5),
       {20, 100, 60, 130},
       {60, 20},
       {65, 100}},
      {"left with room",
       spec(AnchorSide::Left, kEnd, 5),
       {200, 100, 260, 130},
       {60, 20},
       {135, 110}},
      {"snapped up from 10.5",
       spec(AnchorSide::Bottom, kStart, 0, true),
       {10.5f, 0, 40, 20.5f},
       {20, 20},
       {11, 21}},
      {"snapped down from 10.49",
       spec(AnchorSide::Bottom, kStart, 0, true),
       {10.49f, 0, 40, 20.49f},
       {20, 20},
       {10, 20}},
  };
  for (const Case& c : cases) {
    const Point at = anchored_position(c.spec, c.anchor, c.size.x, c.size.y, 400, 300);
    EXPECT_FLOAT_EQ(at.x, c.want.x) << c.name;
    EXPECT_FLOAT_EQ(at.y, c.want.y) << c.name;
  }
}

// A layout store whose node i holds the given position, size and insets.
struct LaidOut {
  // Relative to the parent's top-left corner, as the store keeps it, not to the window.
  Point at;
  Point size;
  // Left is at index 0 and right at index 2, the pair that changes places in a right-to-left node.
  std::array<float, 4> insets{};
};

// Entry i of the list is tied to tree node i, so the list must follow the order of the `add_node`
// calls and must not be longer than the tree, as `i` indexes the nodes unchecked.
LayoutStore store_of(Runtime& rt, std::initializer_list<LaidOut> laid) {
  LayoutStore store;
  std::uint32_t i = 0;
  for (const LaidOut& l : laid) {
    LayoutNode n;
    n.location[0] = l.at.x;
    n.location[1] = l.at.y;
    n.size[0] = l.size.x;
    n.size[1] = l.size.y;
    for (int k = 0; k < 4; ++k)
      n.inset[k] = l.insets[k];
    store.nodes.push_back(std::move(n));
    // Without this link the read-back could not tell which box belongs to the node.
    rt.tree.nodes[i].layout_index = i;
    ++i;
  }
  return store;
}

TEST(ApplyLayoutResults, MirrorsChildrenOfRightToLeftParentsUnlessTheyKeepTheirPlace) {
  auto rt = make_runtime(800, 600);
  const auto root = add_node(*rt, std::nullopt, "root");
  const auto row = add_node(*rt, root, "row");
  const auto child = add_node(*rt, row, "child");
  const auto kept = add_node(*rt, row, "kept");
  rt->tree.nodes[row].rtl = true;
  rt->tree.nodes[kept].no_mirror = true;
  const LayoutStore store = store_of(*rt, {{{0, 0}, {800, 600}},
                                           {{50, 10}, {300, 40}, {1, 2, 3, 4}},
                                           {{20, 5}, {100, 30}},
                                           {{20, 5}, {100, 30}}});
  apply_layout_results({&rt->scroll.states, 800, 600}, store, rt->tree.nodes,
                       anchored_nodes(rt->tree.nodes));

  // Mirrored inside the row: 300 - 20 - 100 = 180, the distance the child had from the right edge
  // now being its distance from the left.
  EXPECT_FLOAT_EQ(rt->tree.nodes[child].local_pos.x, 180);
  // The row's own place is added to the mirrored one: 50 + 180 = 230 and 10 + 5 = 15. The vertical
  // place is not mirrored.
  EXPECT_EQ(rt->tree.nodes[child].laid_rect, (Corners{230, 15, 330, 45}));
  // The same box with `no_mirror` keeps its 20, so its left edge is at 50 + 20 = 70.
  EXPECT_FLOAT_EQ(rt->tree.nodes[kept].local_pos.x, 20);
  EXPECT_EQ(rt->tree.nodes[kept].laid_rect, (Corners{70, 15, 170, 45}));
  EXPECT_EQ(rt->tree.nodes[row].insets, (std::array<float, 4>{3, 2, 1, 4}))
      << "a right-to-left node's left and right insets change places";
}

// A root holding a row of two children, the second of which keeps its
// place in a right-to-left row, laid out and read back in a frame that
// ended: every box the store holds is then one its node was read back
// with, and a box set afterwards is marked written as a layout marks it.
struct ReadRow {
  std::unique_ptr<Runtime> rt = make_runtime(800, 600);
  LayoutStore store = LayoutStore::with_capacity(4);
  std::uint32_t root = 0, row = 0, child = 0, kept = 0;

  explicit ReadRow(bool rtl) {
    root = add_node(*rt, std::nullopt, "root");
    row = add_node(*rt, root, "row");
    child = add_node(*rt, row, "child");
    kept = add_node(*rt, row, "kept");
    rt->tree.nodes[row].rtl = rtl;
    rt->tree.nodes[kept].no_mirror = true;
    store.begin_frame();
    // Children are claimed before their parent because the parent's claim needs their slot
    // numbers. For the same reason the root comes last.
    const std::uint32_t leaves[] = {claim(child, {}), claim(kept, {})};
    const std::uint32_t row_slot[] = {claim(row, leaves)};
    const std::uint32_t root_slot = claim(root, row_slot);
    // Boxes can be written only now, since `lay` finds each one through the `layout_index` that
    // `claim` set.
    lay(root, {0, 0}, {800, 600});
    lay(row, {50, 10}, {300, 40}, {1, 2, 3, 4});
    lay(child, {20, 5}, {100, 30}, {4, 3, 2, 1});
    lay(kept, {20, 5}, {100, 30});
    // This first read-back gives the nodes the sizes, insets and places that later read-backs
    // start from. It runs before the frame ends, while the slots are still those claimed above.
    apply_layout_results({&rt->scroll.states, 800, 600}, store, rt->tree.nodes, {});
    std::uint32_t slot = root_slot;
    // Ending the frame may move a box to another slot. The callback points the owner at the new
    // one, so that later calls to `lay` and `note_box_written` reach the right box.
    store.end_frame(slot, [&](std::uint32_t owner, std::uint32_t moved_to) {
      rt->tree.nodes[owner].layout_index = moved_to;
    });
  }

  std::uint32_t claim(std::uint32_t i, std::span<const std::uint32_t> children) {
    // The height of the stack before this node's children go on marks where its own children
    // begin. A leaf pushes none, so its mark is the current top.
    const std::size_t mark = store.child_stack.size();
    for (const std::uint32_t c : children)
      store.push_child(c);
    // `i` is handed over as the owner, the number `end_frame` later gives back and uses as an
    // index into the tree's nodes.
    const std::uint32_t slot =
        store.update_node(rt->tree.nodes[i].node_id, i, PackedStyle(), false, 0, false, mark, false)
            .index;
    rt->tree.nodes[i].layout_index = slot;
    return slot;
  }

  // Writes the box in the store, not the node, so nothing shows in the tree until a read-back.
  // Insets left out are written as zeros, which is why a test that moves the row passes {1, 2, 3,
  // 4} again.
  void lay(std::uint32_t i, Point at, Point size, std::array<float, 4> insets = {}) {
    LayoutNode& n = store.node(rt->tree.nodes[i].layout_index);
    n.location[0] = at.x;
    n.location[1] = at.y;
    n.size[0] = size.x;
    n.size[1] = size.y;
    std::ranges::copy(insets, n.inset);
  }
};

// A node whose box no layout wrote holds the size and insets it was read
// back with, so below a parent that moved it is only placed again: its
// place follows the parent as a read-back of every box gives it, and the
// insets it holds stay, whichever road the read-back takes.
TEST(ApplyLayoutResults, PlacesAnUnwrittenNodeAgainBelowAMovedParentAndKeepsItsInsets) {
  struct Case {
    const char* what;
    bool rtl;
    Point row_at;
    float row_width;
    Corners child;
    Corners kept;
  };
  // In the widened row the mirrored child is at 340 - 20 - 100 = 220 within it, so 270 in the
  // window, while the kept one stays at 50 + 20 = 70. Moving the right-to-left row to 40 takes the
  // child to 40 + 180 = 220.
  const std::vector<Case> cases = {
      {"the row moves down", false, {50, 30}, 300, {70, 35, 170, 65}, {70, 35, 170, 65}},
      {"the row moves right", false, {60, 10}, 300, {80, 15, 180, 45}, {80, 15, 180, 45}},
      {"a right-to-left row widens", true, {50, 10}, 340, {270, 15, 370, 45}, {70, 15, 170, 45}},
      {"a right-to-left row moves", true, {40, 10}, 300, {220, 15, 320, 45}, {60, 15, 160, 45}},
  };
  const std::array<float, 4> held = {9, 8, 7, 6};
  for (const bool whole : {true, false})
    for (const Case& c : cases) {
      // A fresh tree for each run, since a read-back changes the nodes it is given.
      ReadRow t(c.rtl);
      std::vector<RetainedNode>& nodes = t.rt->tree.nodes;
      // These differ from the {4, 3, 2, 1} the store holds for the child, so copying the insets
      // again from an unwritten box would show.
      nodes[t.child].insets = held;
      t.lay(t.row, c.row_at, {c.row_width, 40}, {1, 2, 3, 4});
      // Only the row is marked. The child and the kept node stay unwritten, which is the state
      // under test.
      t.store.note_box_written(nodes[t.row].layout_index);
      const ReadBackContext cx{&t.rt->scroll.states, 800, 600};
      if (whole) {
        apply_layout_results(cx, t.store, nodes, {});
      } else {
        // This list names tree nodes, whereas `note_box_written` takes the slot in the store.
        const std::uint32_t written[] = {t.row};
        apply_layout_results(cx, t.store, nodes, {}, written);
      }
      const char* road = whole ? " (whole list)" : " (layout tree)";
      EXPECT_EQ(nodes[t.child].laid_rect, c.child) << c.what << road;
      EXPECT_EQ(nodes[t.kept].laid_rect, c.kept) << c.what << road;
      EXPECT_EQ(nodes[t.child].size, (Point{100, 30})) << c.what << road;
      EXPECT_EQ(nodes[t.child].insets, held) << c.what << road;
    }
}

// A read-back over nodes that hold +0 insets, as nodes made afresh do,
// gives each written node the insets a read-back over any nodes gives it:
// none where the layout gave none, any other value (a -0 among them) as
// the layout gave it, mirrored in a right-to-left node, on either road.
TEST(ApplyLayoutResults, NodesHoldingNoInsetsTakeTheInsetsTheLayoutGave) {
  struct Case {
    const char* what;
    bool rtl;
    std::array<float, 4> laid;
    std::array<float, 4> want;
  };
  const std::vector<Case> cases = {
      {"no insets", false, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"padding", false, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"padding in a right-to-left node", true, {1, 2, 3, 4}, {3, 2, 1, 4}},
      {"a -0 inset", false, {0, -0.0f, 0, 0}, {0, -0.0f, 0, 0}},
  };
  // Comparing floats with == takes -0 and +0 as equal, so the bit patterns are compared to tell
  // whether the sign of a zero survived.
  const auto bits = [](const std::array<float, 4>& insets) {
    return std::bit_cast<std::array<std::uint32_t, 4>>(insets);
  };
  for (const HeldInsets held : {HeldInsets::Any, HeldInsets::Zero})
    for (const bool whole : {true, false})
      for (const Case& c : cases) {
        ReadRow t(false);
        std::vector<RetainedNode>& nodes = t.rt->tree.nodes;
        // Clears the {4, 3, 2, 1} left by the read-back in `ReadRow`, so that the child really
        // holds +0 insets when the context says `HeldInsets::Zero`.
        nodes[t.child].insets = {};
        // Right-to-left is set on the child itself, not on the row, so its insets are mirrored but
        // its place is not: the left edge stays at 50 + 20 = 70 in each case.
        nodes[t.child].rtl = c.rtl;
        t.lay(t.child, {20, 5}, {100, 30}, c.laid);
        t.store.note_box_written(nodes[t.child].layout_index);
        const ReadBackContext cx{&t.rt->scroll.states, 800, 600, held};
        if (whole) {
          apply_layout_results(cx, t.store, nodes, {});
        } else {
          const std::uint32_t written[] = {t.child};
          apply_layout_results(cx, t.store, nodes, {}, written);
        }
        const char* road = whole ? " (whole list)" : " (layout tree)";
        const char* holding = held == HeldInsets::Zero ? ", holding none" : "";
        EXPECT_EQ(bits(nodes[t.child].insets), bits(c.want)) << c.what << road << holding;
        EXPECT_EQ(nodes[t.child].laid_rect, (Corners{70, 15, 170, 45}))
            << c.what << road << holding;
      }
}

// A window of 400 by 300: a list scrolled by `scrolled` holding a button,
// and a pop-up anchored below the button.
struct AnchoredTree {
  std::unique_ptr<Runtime> rt = make_runtime(400, 300);
  std::uint32_t root = 0, list = 0, button = 0, popup = 0;

  // The default target is the button's key. Another key, such as "nothing", leaves the pop-up with
  // no target.
  explicit AnchoredTree(double scrolled, std::string target = "anchor") {
    root = add_node(*rt, std::nullopt, "root");
    list = add_node(*rt, root, "list");
    button = add_node(*rt, list, "anchor");
    // Added after the button on purpose: the target is looked for among the nodes that come
    // earlier in the tree.
    popup = add_node(*rt, root, "popup");
    AnchorSpec s = spec(AnchorSide::Bottom, 0, 4);
    s.key = std::move(target);
    anchor_node(*rt, popup, s);
    lay(*rt, root, {0, 0, 400, 300});
    lay(*rt, list, {0, 0, 400, 1000});
    lay(*rt, button, {100, 200, 160, 220});
    // Scrolling changes only the state held under the list's node id. The button's laid rectangle
    // stays at 200 to 220, and a scroll of 120 draws it at 80 to 100.
    rt->scroll.states.state(rt->tree.nodes[list].node_id).y = scrolled;
  }
};

TEST(ApplyLayoutResults, PlacesAnchoredElementsBesideTheirTargetAsDrawn) {
  AnchoredTree tree(120);
  Runtime& rt = *tree.rt;
  const LayoutStore store = store_of(
      rt,
      {{{0, 0}, {400, 300}}, {{0, 0}, {400, 1000}}, {{100, 200}, {60, 20}}, {{0, 0}, {80, 50}}});
  apply_layout_results({&rt.scroll.states, 400, 300}, store, rt.tree.nodes,
                       anchored_nodes(rt.tree.nodes));
  // The drawn button ends at 220 - 120 = 100, the gap of 4 makes 104, and the pop-up's height of
  // 50 ends it at 154.
  EXPECT_EQ(rt.tree.nodes[tree.popup].laid_rect, (Corners{100, 104, 180, 154}))
      << "below the button where the scrolled list draws it";
  // The parent is the root at (0, 0), so the local place equals the one in the window.
  EXPECT_FLOAT_EQ(rt.tree.nodes[tree.popup].local_pos.y, 104);

  AnchoredTree lost(0, "nothing");
  Runtime& lost_rt = *lost.rt;
  // The pop-up gets the place (30, 40) here, so the zeros expected below can come only from the
  // read-back clearing it.
  const LayoutStore same = store_of(
      lost_rt,
      {{{0, 0}, {400, 300}}, {{0, 0}, {400, 1000}}, {{100, 200}, {60, 20}}, {{30, 40}, {80, 50}}});
  apply_layout_results({&lost_rt.scroll.states, 400, 300}, same, lost_rt.tree.nodes,
                       anchored_nodes(lost_rt.tree.nodes));
  EXPECT_EQ(lost_rt.tree.nodes[lost.popup].laid_rect, (Corners{})) << "no target: all zeros";
  EXPECT_FLOAT_EQ(lost_rt.tree.nodes[lost.popup].local_pos.x, 0);
}

TEST(NodeVisualRect, TakesScrollOffsetsOffAndFollowsTheAnchorAsDrawn) {
  AnchoredTree tree(120);
  Runtime& rt = *tree.rt;
  lay(rt, tree.popup, {100, 224, 180, 274});  // where the unscrolled layout put it
  EXPECT_EQ(node_visual_rect(rt.tree.nodes, &rt.scroll.states, tree.button, 400, 300),
            (Corners{100, 80, 160, 100}))
      << "120 above its layout place";
  EXPECT_EQ(node_visual_rect(rt.tree.nodes, &rt.scroll.states, tree.popup, 400, 300),
            (Corners{100, 104, 180, 154}))
      << "the pop-up follows the drawn button";
  EXPECT_EQ(node_visual_rect(rt.tree.nodes, nullptr, tree.popup, 400, 300),
            (Corners{100, 224, 180, 274}))
      << "without scroll states the layout place holds";

  // Unlike the read-back, which zeroes an element without a target, this query returns the
  // rectangle the node already holds, and the scroll of 120 does not move it.
  AnchoredTree lost(120, "nothing");
  lay(*lost.rt, lost.popup, {30, 40, 110, 90});
  EXPECT_EQ(node_visual_rect(lost.rt->tree.nodes, &lost.rt->scroll.states, lost.popup, 400, 300),
            (Corners{30, 40, 110, 90}))
      << "a key matching no earlier node leaves the layout place";
}

TEST(AnchorChainScale, IsTheTargetsScalesUnlessTheElementScalesItself) {
  // Serves only the last check, where the button is scaled but has no anchor. The cases each build
  // a tree of their own.
  AnchoredTree tree(0);
  Runtime& rt = *tree.rt;
  rt.tree.nodes[tree.list].scale = 2.0f;
  rt.tree.nodes[tree.button].scale = 1.5f;
  struct Case {
    const char* name;
    std::function<void(RetainedNode&)> change;
    float want;
  };
  // Unchanged, the pop-up takes the button's 1.5 times the list's 2, which is 3. Each of the other
  // changes to the pop-up brings the result back to 1.
  const Case cases[] = {
      {"the target and its ancestors", [](RetainedNode&) {}, 3.0f},
      {"own scale 1.5", [](RetainedNode& n) { n.scale = 1.5f; }, 1.0f},
      {"own scale animated", [](RetainedNode& n) { n.scale_animated = true; }, 1.0f},
      {"unscaled",
       [](RetainedNode& n) {
         // The extras are held through a counted pointer, so they are copied, changed and put back
         // in a new one instead of being edited in place.
         Extras x = **n.extras;
         x.anchor->unscaled = true;
         n.extras = base::Rc<Extras>::make(std::move(x));
       },
       1.0f},
  };
  for (const Case& c : cases) {
    // Built afresh so that one case's change to the pop-up does not carry into the next.
    AnchoredTree t(0);
    t.rt->tree.nodes[t.list].scale = 2.0f;
    t.rt->tree.nodes[t.button].scale = 1.5f;
    c.change(t.rt->tree.nodes[t.popup]);
    EXPECT_FLOAT_EQ(anchor_chain_scale(t.rt->tree.nodes, t.popup), c.want) << c.name;
    EXPECT_FLOAT_EQ(anchor_chain_scale_live(t.rt->tree.nodes, t.popup, t.rt->motion.scene), c.want)
        << c.name << ": no animated channel reads the static scales";
  }
  EXPECT_FLOAT_EQ(anchor_chain_scale(rt.tree.nodes, tree.button), 1.0f) << "not anchored";
}

TEST(AnchorChainTransform, ScalesAboutEachScaledAncestorsCentre) {
  auto rt = make_runtime(400, 300);
  const auto root = add_node(*rt, std::nullopt, "root");
  const auto card = add_node(*rt, root, "card");
  const auto label = add_node(*rt, card, "label");
  lay(*rt, root, {0, 0, 400, 300});
  lay(*rt, card, {100, 100, 200, 200});
  lay(*rt, label, {110, 110, 130, 120});
  rt->tree.nodes[card].scale = 2.0f;
  // Each corner moves to twice its distance from the centre: 150 + 2 * (110 - 150) = 70 and 150 +
  // 2 * (130 - 150) = 110 across, 70 and 90 down.
  EXPECT_EQ(anchor_chain_transform(rt->tree.nodes, nullptr, label, {110, 110, 130, 120}, 400, 300),
            (Corners{70, 70, 110, 90}))
      << "doubled about the card's centre (150, 150)";
  rt->tree.nodes[card].scale = 1.0f;
  EXPECT_EQ(anchor_chain_transform(rt->tree.nodes, nullptr, label, {110, 110, 130, 120}, 400, 300),
            (Corners{110, 110, 130, 120}))
      << "unscaled ancestors leave the rectangle";
}

TEST(PlaceAnchored, MovesTheFrameBesideTheAnchorAndGrowsFromTheNearEdge) {
  auto rt = make_runtime(400, 300);
  const auto root = add_node(*rt, std::nullopt, "root");
  const auto popup = add_node(*rt, root, "popup");
  lay(*rt, popup, {10, 20, 90, 70});
  const AnchorSpec below = spec(AnchorSide::Bottom, 0, 4);
  const Corners button{100, 100, 160, 120};

  AnchoredPaintState plain;
  place_anchored(rt->tree.nodes[popup], rt->metrics, rt->motion.scene, below, button, 1.0f, false,
                 plain);
  // The translation is the way from the laid place to the anchored one: (100, 120 + 4) less (10,
  // 20) is (90, 104).
  EXPECT_EQ(plain.translation, (Point{90, 104}));
  EXPECT_FLOAT_EQ(plain.scale.scale, 1.0f);
  EXPECT_FLOAT_EQ(plain.inherited.scale, 1.0f);

  AnchoredPaintState grown;
  // The scale enlarges the gap as well as the element: 120 + 2 * 4 = 128, where a scale of 1 gave
  // 124.
  place_anchored(rt->tree.nodes[popup], rt->metrics, rt->motion.scene, below, button, 2.0f, false,
                 grown);
  // Placed at (100, 128) at twice the size: it grows from its top-left
  // corner, the start of the edge that faces the anchor.
  EXPECT_EQ(grown.scale.origin, (Point{100, 128}));
  EXPECT_FLOAT_EQ(grown.scale.scale, 2.0f);
  // Still measured from the laid corner (10, 20): 100 - 10 = 90 and 128 - 20 = 108.
  EXPECT_EQ(grown.translation, (Point{90, 108}));
  EXPECT_FLOAT_EQ(grown.inherited.scale, 2.0f);
  EXPECT_FALSE(grown.stop);

  AnchoredPaintState stopped;
  // The same call with the stop flag set, which changes what is passed on to the children.
  place_anchored(rt->tree.nodes[popup], rt->metrics, rt->motion.scene, below, button, 2.0f, true,
                 stopped);
  EXPECT_TRUE(stopped.stop);
  EXPECT_FLOAT_EQ(stopped.inherited.scale, 1.0f) << "a stop keeps the scale from the children";
}

}  // namespace
}  // namespace tarn
