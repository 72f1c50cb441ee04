#include <gtest/gtest.h>

#include <cmath>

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

// Text of 40 glyphs in words of 5 (35 points) inside boxes of given widths.
TEST(Flex, TextItemsShrinkToTheirLongestWordAndWrap) {
  struct Case {
    float container;
    float width;
    float height;
  };
  const Case cases[] = {
      {400, 280, 18},  // max-content fits on one line
      {140, 140, 36},  // shrunk, four words per line
      {20, 35, 144},   // never below one word: the automatic minimum size
  };
  for (const Case& c : cases) {
    TestTree t;
    NodeId text = t.add_text({}, {.glyphs = 40, .word = 5});
    FullStyle row;
    row.size.width = Length::points(c.container);
    row.align_items.keyword = ItemAlign::FlexStart;
    NodeId root = t.add(row, {text});
    layout_root(t, root, {AvailableSpace::definite(500), AvailableSpace::definite(500)});
    EXPECT_EQ(t.layout(text).size.width, c.width) << c.container;
    EXPECT_EQ(t.layout(text).size.height, c.height) << c.container;
  }
}

TEST(Flex, TextClampedByMaxWidthWrapsAtThatWidth) {
  TestTree t;
  FullStyle narrow;
  narrow.max_size.width = Length::points(70);
  NodeId text = t.add_text(narrow, {.glyphs = 40, .word = 5});
  FullStyle column;
  column.flex_direction = FlexDirection::Column;
  column.align_items.keyword = ItemAlign::FlexStart;
  NodeId root = t.add(column, {text});
  layout_root(t, root, {AvailableSpace::definite(500), AvailableSpace::definite(500)});
  EXPECT_EQ(t.layout(text).size.width, 70);
  EXPECT_EQ(t.layout(text).size.height, 72);  // two words a line, eight words
}

TEST(Flex, AbsoluteTextShrinksToFitItsContainingBlock) {
  TestTree t;
  FullStyle abs;
  abs.position = Position::Absolute;
  abs.inset.left = Length::points(10);
  NodeId text = t.add_text(abs, {.glyphs = 40, .word = 5});
  FullStyle cb;
  cb.position = Position::Relative;
  cb.size = {Length::points(150), Length::points(100)};
  NodeId root = t.add(cb, {text});
  layout_root(t, root, {AvailableSpace::definite(500), AvailableSpace::definite(500)});
  EXPECT_EQ(t.layout(text).location.x, 10);
  EXPECT_EQ(t.layout(text).size.width, 140);
  EXPECT_EQ(t.layout(text).size.height, 36);
}

TEST(Flex, PendingDescendantsReachTheRootWhenNoAncestorPlacesThem) {
  TestTree t;
  FullStyle abs;
  abs.position = Position::Absolute;
  abs.inset.right = Length::points(0);
  abs.size = {Length::points(10), Length::points(10)};
  NodeId a = t.add(abs);
  FullStyle mid;
  mid.size = {Length::points(50), Length::points(50)};
  mid.margin.left = Length::points(30);
  NodeId m = t.add(mid, {a});
  NodeId root = t.add({}, {m});
  LayoutOutput out =
      layout_root(t, root, {AvailableSpace::definite(200), AvailableSpace::definite(100)});
  EXPECT_TRUE(out.pending.empty());
  // The root is 80 wide (margin plus box); the descendant sits at its
  // right edge, written relative to its own parent.
  EXPECT_EQ(out.size.width, 80);
  EXPECT_EQ(t.layout(a).location.x, 80 - 10 - 30);
}

// Styles an application may get wrong still lay out, and finish.
TEST(LayoutInputs, OddStylesFinish) {
  auto nan_grow = [](TestTree& t) {
    FullStyle s;
    s.flex_grow = NAN;
    s.size.height = Length::points(10);
    NodeId a = t.add(s);
    NodeId b = t.add(s);
    return t.add(FullStyle{}, {a, b});
  };
  auto full_locked_row = [](TestTree& t) {
    FullStyle item;
    item.grid_row = {GridPlacement::line(1), {}};
    item.grid_column = {GridPlacement::span(2), {}};
    NodeId a = t.add(item);
    NodeId b = t.add(item);
    FullStyle grid;
    grid.display = Display::Grid;
    grid.grid_template_columns = {TrackSize::fixed(Length::points(50)),
                                  TrackSize::fixed(Length::points(50))};
    return t.add(grid, {a, b});
  };
  auto huge_span = [](TestTree& t) {
    FullStyle item;
    item.grid_row = {GridPlacement::span(32767), {}};
    item.grid_column = {GridPlacement::line(-32768), GridPlacement::span(32767)};
    NodeId a = t.add(item);
    FullStyle grid;
    grid.display = Display::Grid;
    return t.add(grid, {a});
  };
  auto odd_tracks = [](TestTree& t) {
    FullStyle item;
    item.size.width = Length::points(30);
    item.grid_column = {GridPlacement::span(3), {}};
    NodeId a = t.add(item);
    NodeId b = t.add(FullStyle{});
    FullStyle grid;
    grid.display = Display::Grid;
    grid.grid_template_columns = {
        TrackSize::fr(NAN), TrackSize::fr(INFINITY), {Length::points(100), Length::points(10)}};
    grid.grid_template_rows = {TrackSize::fr(NAN)};
    grid.size.height = Length::points(50);
    return t.add(grid, {a, b});
  };
  auto infinite_factors = [](TestTree& t) {
    FullStyle s;
    s.flex_grow = INFINITY;
    s.flex_shrink = -1;
    s.size.height = Length::points(10);
    NodeId a = t.add(s);
    NodeId b = t.add(sized(300, 10));
    return t.add(FullStyle{}, {a, b});
  };
  auto negative_insets = [](TestTree& t) {
    FullStyle s;
    s.display = Display::Block;
    s.padding = {Length::points(-30), Length::points(-30), Length::points(-30), Length::points(-5)};
    s.border.top = Length::percent(-0.2f);
    NodeId a = t.add(FullStyle{});
    return t.add(s, {a});
  };
  for (auto make : {+nan_grow, +full_locked_row, +huge_span, +odd_tracks, +infinite_factors,
                    +negative_insets}) {
    TestTree tree;
    NodeId root = make(tree);
    layout_root(tree, root, {AvailableSpace::definite(200), AvailableSpace::definite(100)});
    // The root is added last: every node comes before it.
    for (NodeId id = 0; id <= root; ++id) {
      const Layout& l = tree.layout(id);
      EXPECT_TRUE(std::isfinite(l.location.x) && std::isfinite(l.location.y)) << "node " << id;
      EXPECT_TRUE(std::isfinite(l.size.width) && l.size.width >= 0) << "node " << id;
      EXPECT_TRUE(std::isfinite(l.size.height) && l.size.height >= 0) << "node " << id;
    }
  }
}

}  // namespace
}  // namespace flexgrid::testing
