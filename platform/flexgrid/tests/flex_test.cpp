#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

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

// Every float of a node's layout, bit for bit, so that NaN compares too.
std::vector<std::uint32_t> layout_bits(const Layout& l) {
  std::vector<std::uint32_t> out;
  for (float v : {l.location.x, l.location.y, l.size.width, l.size.height, l.padding.left,
                  l.padding.right, l.padding.top, l.padding.bottom, l.border.left, l.border.right,
                  l.border.top, l.border.bottom, l.content_size.width, l.content_size.height})
    out.push_back(std::bit_cast<std::uint32_t>(v));
  return out;
}

// An item with nothing inside shrinks to the minimum its content suggests.
// A tree that tells which boxes have content spares the engine laying
// such a box out to learn that minimum; the layout is the same bit for
// bit as when the tree cannot tell, in rows and columns, stretched or not.
TEST(Flex, AnEmptyItemsMinimumIsTheSameWithoutLayingItOut) {
  auto pad = [](FullStyle s, float v) {
    s.padding = {Length::points(v), Length::points(v), Length::points(v), Length::points(v)};
    return s;
  };
  FullStyle ratio_width = sized(48, 48);
  ratio_width.size.height = Length::auto_();
  ratio_width.aspect_ratio = 2.0f;
  FullStyle ratio_height = sized(48, 48);
  ratio_height.size.width = Length::auto_();
  ratio_height.aspect_ratio = 0.5f;
  ratio_height.padding.left = Length::points(10);
  FullStyle ratio_only;
  ratio_only.aspect_ratio = 0.5f;
  ratio_only.padding.left = Length::points(10);
  FullStyle nan_min = ratio_width;
  nan_min.min_size.height = Length::points(NAN);
  FullStyle percent = sized(48, 48);
  percent.padding.left = Length::percent(0.25f);
  percent.border.top = Length::points(3);
  FullStyle content_box = pad(sized(48, 48), 5);
  content_box.box_sizing = BoxSizing::ContentBox;
  FullStyle capped = pad(sized(48, 48), 6);
  capped.max_size = {Length::points(4), Length::points(4)};
  FullStyle scroller = pad(sized(48, 48), 6);
  scroller.overflow_x = scroller.overflow_y = Overflow::Scroll;
  FullStyle grows = sized(48, 48);
  grows.flex_grow = 1;
  grows.margin.left = Length::points(7);
  FullStyle spacer;
  spacer.flex_grow = 1;
  FullStyle capped_spacer = pad(spacer, 6);
  capped_spacer.max_size = {Length::points(4), Length::points(4)};
  const FullStyle items[] = {
      sized(48, 48),  pad(sized(48, 48), 6), ratio_width, ratio_height, ratio_only, nan_min,
      percent,        content_box,           capped,      scroller,     grows,      spacer,
      pad(spacer, 9), capped_spacer};
  for (FlexDirection direction : {FlexDirection::Row, FlexDirection::Column})
    for (ItemAlign align : {ItemAlign::Stretch, ItemAlign::FlexStart})
      for (std::size_t i = 0; i < std::size(items); ++i) {
        std::vector<std::vector<std::uint32_t>> laid_out[2];
        for (bool tells : {true, false}) {
          TestTree t;
          t.tells_content = tells;
          FullStyle box = items[i];
          box.align_self = ItemAlignment{.keyword = align};
          NodeId a = t.add(box);
          NodeId b = t.add(items[i]);
          FullStyle container = sized(20, 20);
          container.flex_direction = direction;
          NodeId root = t.add(container, {a, b});
          layout_root(t, root, {AvailableSpace::definite(20), AvailableSpace::definite(20)});
          for (NodeId n : {a, b, root})
            laid_out[tells ? 1 : 0].push_back(layout_bits(t.layout(n)));
        }
        EXPECT_EQ(laid_out[1], laid_out[0])
            << "item " << i << (direction == FlexDirection::Row ? " in a row" : " in a column")
            << (align == ItemAlign::Stretch ? ", stretched" : "");
      }
  // The padded item shrinks to its padding, not below.
  TestTree t;
  NodeId a = t.add(pad(sized(48, 48), 6));
  NodeId root = t.add(sized(0, 0), {a});
  layout_root(t, root, {AvailableSpace::definite(0), AvailableSpace::definite(0)});
  EXPECT_EQ(t.layout(a).size.width, 12);
}

// A column item whose layout reads no space along the column takes the
// size it gave for its flex basis as its min-content size, without being
// asked again: the layout is the same bit for bit as when the tree cannot
// tell, for texts with automatic or set minimums, padding, caps and
// percentages, in columns of known and unknown width and height.
TEST(Flex, AnItemThatReadsNoMainSpaceTakesItsBasisAsItsMinimum) {
  FullStyle plain;
  FullStyle padded;
  padded.padding = {Length::points(3), Length::points(5), Length::points(2), Length::points(7)};
  FullStyle capped;
  capped.max_size.height = Length::points(10);
  FullStyle floored;
  floored.min_size.height = Length::points(40);
  FullStyle percent_basis;
  percent_basis.flex_basis = Length::percent(0.5f);
  FullStyle shrinks;
  shrinks.flex_shrink = 4;
  shrinks.margin.top = Length::points(6);
  FullStyle centred;
  centred.align_self = ItemAlignment{.keyword = ItemAlign::Center};
  const FullStyle texts[] = {plain, padded, capped, floored, percent_basis, shrinks, centred};
  struct Column {
    std::optional<float> width;
    std::optional<float> height;
  };
  const Column columns[] = {{std::nullopt, std::nullopt}, {60.0f, 30.0f}, {200.0f, std::nullopt}};
  for (const Column& c : columns)
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      std::vector<std::vector<std::uint32_t>> laid_out[2];
      std::size_t asks[2] = {0, 0};
      for (bool tells : {true, false}) {
        TestTree t;
        t.tells_available = tells;
        FullStyle column;
        column.flex_direction = FlexDirection::Column;
        if (c.width) column.size.width = Length::points(*c.width);
        if (c.height) column.size.height = Length::points(*c.height);
        const NodeId a = t.add_text(texts[i], {.glyphs = 30, .word = 5});
        const NodeId b = t.add_text(plain, {.glyphs = 12, .word = 4});
        const NodeId box = t.add(sized(20, 20));
        const NodeId col = t.add(column, {a, b, box});
        const NodeId root = t.add(FullStyle{}, {col});
        layout_root(t, root, {AvailableSpace::definite(300), AvailableSpace::definite(300)});
        for (NodeId n : {a, b, box, col, root})
          laid_out[tells ? 1 : 0].push_back(layout_bits(t.layout(n)));
        asks[tells ? 1 : 0] = t.asks;
      }
      EXPECT_EQ(laid_out[1], laid_out[0]) << "text " << i << ", column " << &c - columns;
      EXPECT_LT(asks[1], asks[0]) << "text " << i << ", column " << &c - columns;
    }
}

// Items of sibling containers that share one style object resolve it as
// items with a style of their own do: bit for bit the same layout, with
// percentages of containers of the same and of different sizes, more
// distinct styles at one depth than are kept, and the styles rewritten
// between two layouts.
TEST(Flex, ItemsSharingAStyleObjectLayOutAsWithTheirOwn) {
  auto cell = [](int i) {
    FullStyle s;
    s.padding = {Length::percent(0.05f * static_cast<float>(i % 3)), Length::points(2),
                 Length::points(1), Length::percent(0.1f)};
    s.margin.left = Length::percent(0.02f * static_cast<float>(i));
    s.border.top = Length::points(static_cast<float>(i % 2));
    s.size.height = Length::points(10);
    s.min_size.height = Length::percent(0.25f);
    s.max_size.width = Length::points(40.0f + static_cast<float>(i));
    s.flex_grow = static_cast<float>(i % 2);
    return s;
  };
  // The second row has more distinct styles than a depth keeps.
  const float widths[] = {300, 300, 240, 300};
  const int cells_of[] = {5, 11, 5, 5};
  auto build = [&](TestTree& t, bool share, float scale) {
    std::vector<NodeId> rows;
    std::vector<NodeId> firsts;
    for (std::size_t r = 0; r < std::size(widths); ++r) {
      std::vector<NodeId> cells;
      for (int i = 0; i < cells_of[r]; ++i) {
        FullStyle s = cell(i);
        s.size.width = Length::percent(0.08f * scale);
        cells.push_back(t.add(s));
        const auto at = static_cast<std::size_t>(i);
        if (share && at < firsts.size()) t.node(cells.back()).style_of = firsts[at];
      }
      if (r == 0) firsts = cells;
      FullStyle row;
      row.size = {Length::points(widths[r]), Length::points(50)};
      row.flex_wrap = FlexWrap::Wrap;
      rows.push_back(t.add(row, cells));
    }
    FullStyle column;
    column.flex_direction = FlexDirection::Column;
    return t.add(column, rows);
  };
  const Size<AvailableSpace> window{AvailableSpace::definite(400), AvailableSpace::definite(400)};
  for (float scale : {1.0f, 2.0f}) {
    TestTree own;
    const NodeId own_root = build(own, false, scale);
    layout_root(own, own_root, window);
    std::vector<std::vector<std::uint32_t>> expected;
    for (NodeId n = 0; n <= own_root; ++n)
      expected.push_back(layout_bits(own.layout(n)));
    for (bool share : {false, true}) {
      TestTree t;
      const NodeId root = build(t, share, 1.0f);
      layout_root(t, root, window);
      // The styles change between layouts: the second reads them afresh.
      if (scale != 1.0f) {
        for (NodeId n = 0; n < root; ++n)
          if (t.child_count(n) == 0) t.node(n).style.size.width = Length::percent(0.08f * scale);
        layout_root(t, root, window);
      }
      std::vector<std::vector<std::uint32_t>> laid_out;
      for (NodeId n = 0; n <= root; ++n)
        laid_out.push_back(layout_bits(t.layout(n)));
      EXPECT_EQ(laid_out, expected) << "scale " << scale << (share ? ", shared" : "");
    }
    // A tree laid out again whole, its items' styles rewritten between.
    auto row_of = [&](TestTree& t, float s) {
      FullStyle c = cell(0);
      c.size.width = Length::percent(0.08f * s);
      return t.add(sized(300, 50), {t.add(c), t.add(c)});
    };
    TestTree again;
    const NodeId row = row_of(again, 1.0f);
    layout_root(again, row, window);
    for (NodeId n : {0u, 1u})
      again.node(n).style.size.width = Length::percent(0.08f * scale);
    layout_root(again, row, window);
    TestTree fresh;
    layout_root(fresh, row_of(fresh, scale), window);
    for (NodeId n : {0u, 1u})
      EXPECT_EQ(layout_bits(again.layout(n)), layout_bits(fresh.layout(n))) << "scale " << scale;
  }
}

// A flex column tells min-content space from any other along its height,
// and nothing more: a definite available height gives the layout, bit for
// bit, that max-content space gives, whatever the column's wrapping,
// direction, alignment, gaps and items, for every run mode and axis. A
// tree may therefore ask a column in one of them for the other.
TEST(Flex, AColumnReadsNoDefiniteAvailableHeight) {
  auto column = [](FlexDirection direction, FlexWrap wrap) {
    FullStyle s;
    s.flex_direction = direction;
    s.flex_wrap = wrap;
    s.padding = {Length::points(3), Length::points(4), Length::points(5), Length::points(6)};
    s.gap = {Length::points(2), Length::percent(0.1f)};
    return s;
  };
  FullStyle spread = column(FlexDirection::Column, FlexWrap::Wrap);
  spread.justify_content.keyword = ContentAlign::SpaceBetween;
  spread.align_content.keyword = ContentAlign::Center;
  FullStyle tall = column(FlexDirection::ColumnReverse, FlexWrap::NoWrap);
  tall.min_size.height = Length::percent(0.5f);
  tall.max_size.height = Length::points(90);
  tall.align_items.keyword = ItemAlign::Center;
  FullStyle scroller = column(FlexDirection::Column, FlexWrap::WrapReverse);
  scroller.overflow_x = scroller.overflow_y = Overflow::Scroll;
  scroller.scrollbar_width = 8;
  scroller.size.height = Length::points(60);
  scroller.position = Position::Relative;
  const FullStyle containers[] = {column(FlexDirection::Column, FlexWrap::NoWrap),
                                  column(FlexDirection::ColumnReverse, FlexWrap::Wrap), spread,
                                  tall, scroller};
  auto build = [](TestTree& t, const FullStyle& container) {
    FullStyle grows;
    grows.flex_grow = 1;
    grows.min_size.height = Length::points(4);
    FullStyle percent = sized(30, 0);
    percent.size.height = Length::percent(0.4f);
    FullStyle absolute = sized(10, 10);
    absolute.position = Position::Absolute;
    absolute.inset.bottom = Length::points(2);
    FullStyle row;
    row.align_items.keyword = ItemAlign::Baseline;
    NodeId inner = t.add(row, {t.add_text({}, {.glyphs = 12, .word = 4}), t.add(sized(8, 30))});
    // A grid fits its height to the space it is offered: it would show a
    // height that reached the column's items.
    FullStyle shrinks;
    shrinks.flex_basis = Length::points(50);
    shrinks.min_size.height = Length::points(10);
    FullStyle shrinking_column;
    shrinking_column.flex_direction = FlexDirection::Column;
    FullStyle grid;
    grid.display = Display::Grid;
    NodeId fits = t.add(grid, {t.add(shrinking_column, {t.add(shrinks)})});
    return t.add(container, {t.add_text({}, {.glyphs = 30, .word = 5}), t.add(grows),
                             t.add(percent), inner, fits, t.add(absolute), t.add(sized(25, 25))});
  };
  struct Ask {
    RunMode mode;
    RequestedAxis axis;
    Size<std::optional<float>> known;
  };
  const Ask asks[] = {{RunMode::SizeOnly, RequestedAxis::Horizontal, {}},
                      {RunMode::SizeOnly, RequestedAxis::Vertical, {70.0f, std::nullopt}},
                      {RunMode::Full, RequestedAxis::Both, {70.0f, std::nullopt}},
                      {RunMode::Full, RequestedAxis::Both, {70.0f, 50.0f}}};
  for (std::size_t c = 0; c < std::size(containers); ++c)
    for (const Ask& ask : asks)
      for (float height : {5.0f, 300.0f}) {
        std::vector<std::vector<std::uint32_t>> laid_out[2];
        for (bool definite : {false, true}) {
          TestTree t;
          const NodeId root = build(t, containers[c]);
          LayoutRequest r;
          r.mode = ask.mode;
          r.axis = ask.axis;
          r.known = ask.known;
          r.parent = {120.0f, 200.0f};
          r.available = {AvailableSpace::definite(120), definite ? AvailableSpace::definite(height)
                                                                 : AvailableSpace::max_content()};
          const LayoutOutput out = t.layout_child(root, r);
          std::vector<std::vector<std::uint32_t>>& bits = laid_out[definite ? 1 : 0];
          bits.push_back(layout_bits({{}, out.size, {}, {}, out.content_size}));
          bits.push_back({static_cast<std::uint32_t>(out.pending.size()),
                          std::bit_cast<std::uint32_t>(out.first_baselines.y.value_or(-1))});
          for (NodeId n = 0; n <= root; ++n)
            bits.push_back(layout_bits(t.layout(n)));
        }
        EXPECT_EQ(laid_out[1], laid_out[0]) << "container " << c << ", run mode " << int(ask.mode)
                                            << ", available height " << height;
      }
}

// An item that neither grows nor shrinks, sized along the main axis by a
// length of its own, keeps that size (capped by its maximum, raised to its
// minimum) whatever it holds, in columns and rows with room or without:
// its content is not laid out to find a minimum that cannot move it. With
// room, it lays out bit for bit as its twin that may shrink, which needs
// that minimum and is asked more.
TEST(Flex, ARigidItemKeepsItsOwnSizeWithoutLayingOutItsContentForItsMinimum) {
  auto pad = [](FullStyle s, float v) {
    s.padding = {Length::points(v), Length::points(v), Length::points(v), Length::points(v)};
    return s;
  };
  auto along = [](FlexDirection direction, float main, float cross) {
    return direction == FlexDirection::Row ? sized(main, cross) : sized(cross, main);
  };
  struct Item {
    FullStyle (*style)(FullStyle);
    float main;  // the main size it keeps
    // Without a minimum of its own, the twin that may shrink lays its
    // content out for the automatic one.
    bool automatic_minimum = true;
  };
  const Item items[] = {
      {[](FullStyle s) { return s; }, 24},
      {[](FullStyle s) {
         s.padding = {Length::points(6), Length::points(6), Length::points(6), Length::points(6)};
         return s;
       },
       24},
      {[](FullStyle s) {
         s.max_size = {Length::points(10), Length::points(10)};
         return s;
       },
       10},
      {[](FullStyle s) {
         s.min_size = {Length::points(40), Length::points(40)};
         return s;
       },
       40, false},
      {[](FullStyle s) {
         s.box_sizing = BoxSizing::ContentBox;
         s.padding = {Length::points(3), Length::points(3), Length::points(3), Length::points(3)};
         return s;
       },
       30},
  };
  const TextContent texts[] = {
      {.glyphs = 0, .word = 0}, {.glyphs = 2, .word = 2}, {.glyphs = 80, .word = 10}};
  for (FlexDirection direction : {FlexDirection::Row, FlexDirection::Column})
    for (std::size_t i = 0; i < std::size(items); ++i)
      for (float room : {5.0f, 400.0f}) {
        std::vector<std::vector<std::uint32_t>> by_text;
        for (const TextContent& text : texts) {
          std::vector<std::vector<std::uint32_t>> laid_out[2];
          std::size_t asks[2] = {0, 0};
          for (float shrink : {0.0f, 1.0f}) {
            TestTree t;
            FullStyle item = items[i].style(along(direction, 24, 24));
            item.flex_shrink = shrink;
            const NodeId a = t.add(item, {t.add_text({}, text)});
            const NodeId b = t.add(item, {t.add_text({}, text)});
            FullStyle container = pad(FullStyle{}, 1);
            container.flex_direction = direction;
            container.align_items.keyword = ItemAlign::FlexStart;
            if (direction == FlexDirection::Row) {
              container.size.width = Length::points(room);
            } else {
              container.size.height = Length::points(room);
            }
            const NodeId root = t.add(container, {a, b});
            layout_root(t, root, {AvailableSpace::definite(500), AvailableSpace::definite(500)});
            const bool rigid = shrink == 0.0f;
            const Layout& laid = t.layout(a);
            if (rigid) {
              EXPECT_EQ(direction == FlexDirection::Row ? laid.size.width : laid.size.height,
                        items[i].main)
                  << "item " << i << ", room " << room << ", " << text.glyphs << " glyphs";
              by_text.push_back(layout_bits({laid.location, laid.size, {}, {}, {}}));
            }
            for (NodeId n : {a, b, root})
              laid_out[rigid ? 0 : 1].push_back(layout_bits(t.layout(n)));
            asks[rigid ? 0 : 1] = t.asks;
          }
          if (room < 400.0f) continue;
          EXPECT_EQ(laid_out[0], laid_out[1]) << "item " << i << ", " << text.glyphs << " glyphs";
          if (items[i].automatic_minimum) {
            EXPECT_LT(asks[0], asks[1]) << "item " << i << ", " << text.glyphs << " glyphs";
          } else {
            EXPECT_EQ(asks[0], asks[1]) << "item " << i << ", " << text.glyphs << " glyphs";
          }
        }
        for (const std::vector<std::uint32_t>& bits : by_text)
          EXPECT_EQ(bits, by_text.front()) << "item " << i << ", room " << room;
      }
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
