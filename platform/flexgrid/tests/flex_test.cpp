#include <gtest/gtest.h>

#include "platform/flexgrid/tests/test_tree.h"

namespace flexgrid::testing {
namespace {

FullStyle sized(float w, float h) {
  FullStyle s;
  s.size = {Length::points(w), Length::points(h)};
  return s;
}

TEST(Flex, RowGrowsAndShrinksItems) {
  TestTree t;
  FullStyle a = sized(100, 10);
  a.flex_grow = 1;
  FullStyle b = sized(100, 10);
  b.flex_grow = 3;
  NodeId ia = t.add(a);
  NodeId ib = t.add(b);
  NodeId root = t.add(sized(400, 50), {ia, ib});
  layout_root(t, root, {AvailableSpace::definite(400), AvailableSpace::definite(50)});
  EXPECT_EQ(t.layout(ia).size.width, 150);
  EXPECT_EQ(t.layout(ib).size.width, 250);
  EXPECT_EQ(t.layout(ib).location.x, 150);
  EXPECT_EQ(t.layout(ia).size.height, 10);
}

TEST(Flex, ColumnStretchesAndSumsHeights) {
  TestTree t;
  FullStyle fixed_height;
  fixed_height.size.height = Length::points(20);
  NodeId a = t.add(fixed_height);
  NodeId b = t.add_text({}, {.glyphs = 20, .word = 5});
  FullStyle col;
  col.flex_direction = FlexDirection::Column;
  col.padding = {Length::points(5), Length::points(5), Length::points(5), Length::points(5)};
  col.size.width = Length::points(80);
  NodeId root = t.add(col, {a, b});
  LayoutOutput out =
      layout_root(t, root, {AvailableSpace::definite(500), AvailableSpace::definite(500)});
  EXPECT_EQ(t.layout(a).size.width, 70);
  EXPECT_EQ(t.layout(b).size.width, 70);
  EXPECT_EQ(t.layout(b).size.height, 36);  // 70 / 35 = two words per line
  EXPECT_EQ(out.size.height, 5 + 20 + 36 + 5);
}

}  // namespace
}  // namespace flexgrid::testing
