/*
 * Checks the folds that measure how far a container's nodes reach, from laid-out rectangles, scene
 * presence and growth records. A test adds nodes to a FoldTree, edits them by index, then hands a
 * fold view(), the container, a node index to start from and a seed value. The order of the add
 * calls matters, because reveal_bottom_fold walks the nodes in order from that index and stops at
 * the first one outside the container's subtree.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tarn/runtime/extent_folds.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

// A container at (0, 100)-(200, 400) and the children a test adds; every
// node has a scene node unless a test removes it.
struct FoldTree {
  // The member initializers have run before this body, so add can already use rt, and the 0 in
  // container gives way to the real index.
  FoldTree() { container = add(std::nullopt, {0, 100, 200, 400}); }

  std::uint32_t add(std::optional<std::uint32_t> parent, std::array<float, 4> rect) {
    const std::uint32_t i = test::add_node(*rt, parent, std::nullopt,
                                           static_cast<std::uint32_t>(rt->tree.nodes.size()));
    rt->tree.nodes[i].laid_rect = rect;
    rt->motion.scene.insert_node(rt->tree.nodes[i].node_id, std::nullopt, NodeInit{},
                                 PresenceRecord{}, 0);
    return i;
  }
  void leave(std::uint32_t i) { rt->motion.scene.exit(rt->tree.nodes[i].node_id); }

  [[nodiscard]] ExtentTree view() const {
    return ExtentTree{rt->tree.nodes, rt->motion.scene, growth};
  }

  std::unique_ptr<Runtime> rt = test::make_runtime();
  // Keyed by node_id, not by the index that add returns.
  std::unordered_map<std::uint64_t, GrowthExtent, base::FxIdHash> growth;
  std::uint32_t container = 0;
};

TEST(ExtentFolds, LeavingChildrenAndGrandchildrenDoNotCount) {
  FoldTree t;
  const std::uint32_t first = t.add(t.container, {0, 100, 200, 150});
  const std::uint32_t leaving = t.add(t.container, {0, 150, 200, 900});
  t.add(first, {0, 100, 200, 1200});
  t.leave(leaving);
  EXPECT_EQ(t.rt->motion.scene.presence_phase(t.rt->tree.nodes[leaving].node_id).phase,
            PresencePhase::Exiting);
  // Starting past first, the fold meets the leaving child (900 - 100 = 800) and the grandchild
  // (1200 - 100 = 1100); neither may raise the seed of 50.
  EXPECT_EQ(content_bottom_fold(t.view(), t.container, first + 1, 50.0), 50.0);
  EXPECT_EQ(reveal_bottom_fold(t.view(), t.container, first + 1, 50.0f), 50.0f);
  EXPECT_EQ(reveal_bottom_fold(t.view(), t.container, first, 0.0f), 50.0f);
}

TEST(ExtentFolds, SubtreeEndsAtTheFirstNodeOutsideIt) {
  FoldTree t;
  const std::uint32_t child = t.add(t.container, {0, 100, 200, 150});
  // This second root ends the container's subtree, so the 9000 node after it is not reached even
  // though its parent is child.
  t.add(std::nullopt, {0, 0, 10, 5000});
  t.add(child, {0, 100, 10, 9000});
  EXPECT_EQ(reveal_bottom_fold(t.view(), t.container, child, 0.0f), 50.0f);
}

TEST(ExtentFolds, GrowthListContentHeight) {
  FoldTree t;
  const std::uint32_t list = t.add(t.container, {0, 110, 200, 130});
  GrowthExtent g{true, 8, 8, 4, {40, 60}};
  t.growth[t.rt->tree.nodes[list].node_id] = g;
  // Padding, rows and one gap: 8 + 40 + 4 + 60 + 8 = 120. The bottom below is then 110 + 120 - 100
  // = 130, and the NaN seed gives way to it.
  EXPECT_EQ(content_height(t.view(), list), 120.0);
  EXPECT_EQ(content_bottom_fold(t.view(), t.container, list, std::nan("")), 130.0);
  t.growth[t.rt->tree.nodes[list].node_id].declared = false;
  EXPECT_EQ(content_height(t.view(), list), 20.0);
  t.growth[t.rt->tree.nodes[list].node_id] = GrowthExtent{true, 8, 8, 4, {}};
  EXPECT_EQ(content_height(t.view(), list), 16.0) << "no rows, no gap";
}

TEST(ExtentFolds, RightExtentFollowsTheAxis) {
  FoldTree t;
  const std::uint32_t child = t.add(t.container, {170, 100, 190, 120});
  EXPECT_EQ(content_right_fold(t.view(), t.container, child, 0.0), 190.0);
  t.rt->tree.nodes[t.container].reversed_x = true;
  // Reversed, the extent runs from the container's right edge to the child's left one: 200 - 170 =
  // 30.
  EXPECT_EQ(content_right_fold(t.view(), t.container, child, 0.0), 30.0);
}

TEST(ExtentFolds, SettledBottomTakesOffTheTrailBeyondThePadding) {
  FoldTree t;
  const std::uint32_t list = t.add(t.container, {0, 100, 200, 300});
  t.rt->tree.nodes[list].insets[3] = 10;
  EXPECT_EQ(settled_bottom_fold(t.view(), t.container, list, 0.0f), 300.0f);
  t.growth[t.rt->tree.nodes[list].node_id] = GrowthExtent{true, 0, 30, 0, {}};
  // The trail of 30 exceeds insets[3] by 20, so 300 - 20 = 280; a trail of 4 lies within the 10
  // and takes off nothing.
  EXPECT_EQ(settled_bottom_fold(t.view(), t.container, list, 0.0f), 280.0f);
  t.growth[t.rt->tree.nodes[list].node_id].trail = 4;
  EXPECT_EQ(settled_bottom_fold(t.view(), t.container, list, 0.0f), 300.0f);
}

}  // namespace
}  // namespace tarn
