/*
 * Lays out one grid of six empty cells in each text direction and checks the track offsets and
 * sizes that layout leaves on the grid's node.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/flexgrid/layout.h"
#include "platform/flexgrid/tests/css_style.h"
#include "platform/flexgrid/tests/test_tree.h"

namespace flexgrid {
namespace {

using testing::parse_css;
using testing::TestTree;

// Two fixed columns, an fr column and two rows inside padding and a border.
TEST(GridDetail, TracksFromTheBorderBoxOrigin) {
  struct Case {
    std::string name;
    std::string direction;
    std::vector<GridTrackGeometry> columns;
  };
  // The fr column gets 262 - 2 * 12 - 40 - 60 - 2 * 10 = 118. Tracks stay in template order, so
  // right to left the first starts at 262 - 12 - 40 = 210.
  const std::vector<Case> cases = {
      {"left to right", "ltr", {{12, 40}, {62, 60}, {132, 118}}},
      {"right to left", "rtl", {{210, 40}, {140, 60}, {12, 118}}},
  };
  for (const Case& c : cases) {
    TestTree tree;
    std::vector<NodeId> cells;
    for (int i = 0; i < 6; ++i)
      cells.push_back(tree.add(parse_css("")));
    const NodeId grid =
        tree.add(parse_css("display:grid;width:262px;padding:10px;border-width:2px;"
                           "grid-template-columns:40px 60px 1fr;grid-template-rows:20px 30px;"
                           "gap:5px 10px;direction:" +
                           c.direction),
                 cells);
    layout_root(tree, grid, {AvailableSpace::definite(800), AvailableSpace::definite(600)});
    // Stops here when no geometry was recorded, since the next checks dereference it.
    ASSERT_TRUE(tree.node(grid).grid) << c.name;
    EXPECT_EQ(tree.node(grid).grid->columns, c.columns) << c.name;
    // The second row starts at 12 + 20 + 5 = 37 in both directions.
    EXPECT_EQ(tree.node(grid).grid->rows, (std::vector<GridTrackGeometry>{{12, 20}, {37, 30}}))
        << c.name;
    EXPECT_FALSE(tree.node(cells[0]).grid) << c.name;
  }
}

}  // namespace
}  // namespace flexgrid
