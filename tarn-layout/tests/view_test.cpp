#include "tarn-layout/view.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-layout/cached_requests.h"

namespace tarn {
namespace {

using flexgrid::AvailableSpace;
using flexgrid::FlexDirection;
using flexgrid::FullStyle;
using flexgrid::Length;
using flexgrid::Size;

// Builds a store bottom-up the way flattening does; owners are claim order.
class Builder {
 public:
  std::uint32_t add(FullStyle style, std::vector<std::uint32_t> children = {},
                    bool measured = false) {
    std::uint64_t mark = store.child_stack.size();
    for (std::uint32_t c : children)
      store.push_child(c);
    return store
        .update_node(++key_, owner_++, pack_layout_style(style), measured, measured ? 1 : 0, false,
                     mark, false)
        .index;
  }
  void begin() {
    store.begin_frame();
    key_ = 0;
    owner_ = 0;
  }
  // The node under `key` made again in this pass, with another style.
  void rewrite(std::uint64_t key, FullStyle style) {
    store.update_node(key, owner_++, pack_layout_style(style), false, 0, false,
                      store.child_stack.size(), false);
  }

  LayoutStore store = LayoutStore::with_capacity(16);

 private:
  std::uint64_t key_ = 0;
  std::uint32_t owner_ = 0;
};

FullStyle sized(float w, float h) {
  FullStyle s;
  s.size = {Length::points(w), Length::points(h)};
  return s;
}

Size<AvailableSpace> window(float w, float h) {
  return {AvailableSpace::definite(w), AvailableSpace::definite(h)};
}

TEST(LayoutTreeView, DisplayNoneZeroesTheSubtreeAndEmptiesItsCache) {
  Builder b;
  b.begin();
  std::uint32_t deep = b.add(sized(10, 10));
  std::uint32_t mid = b.add(sized(20, 20), {deep});
  FullStyle hidden_style = sized(30, 30);
  std::uint32_t hidden = b.add(hidden_style, {mid});
  std::uint32_t root = b.add(sized(100, 100), {hidden});
  LayoutTreeView view(b.store, nullptr);
  view.layout_root(root, window(100, 100));
  EXPECT_EQ(b.store.node(deep).size[0], 10);
  EXPECT_NE(b.store.node(hidden).cache_flags & 0x3FF, 0u);

  // The same nodes, now display none.
  b.store.node(hidden).style.display_bits |= 4;
  clear_node_cache(b.store.node(root));
  view.layout_root(root, window(100, 100));
  for (std::uint32_t n : {hidden, mid, deep}) {
    EXPECT_EQ(b.store.node(n).size[0], 0) << n;
    EXPECT_EQ(b.store.node(n).size[1], 0) << n;
  }
  EXPECT_EQ(b.store.node(hidden).cache_flags & 0x3FF, 0u);
}

// A style written between two layouts is what the second one reads, whether
// the same view lays out again or a new one does.
TEST(LayoutTreeView, AStyleWrittenBetweenLayoutsIsReadAfresh) {
  for (bool same_view : {true, false}) {
    Builder b;
    b.begin();
    std::uint32_t child = b.add(sized(10, 10));
    std::uint32_t root = b.add(sized(100, 100), {child});
    LayoutTreeView first(b.store, nullptr);
    first.layout_root(root, window(100, 100));
    ASSERT_EQ(b.store.node(child).size[0], 10);

    b.store.node(child).style.set_width(Dimension::points(40));
    b.store.node(child).style.set_padding_left(6);
    ASSERT_FALSE(b.store.node(child).style.is_boxed());
    clear_node_cache(b.store.node(child));
    clear_node_cache(b.store.node(root));
    if (same_view) {
      first.layout_root(root, window(100, 100));
    } else {
      LayoutTreeView(b.store, nullptr).layout_root(root, window(100, 100));
    }
    EXPECT_EQ(b.store.node(child).size[0], 40) << same_view;
    EXPECT_EQ(b.store.node(child).inset[0], 6) << same_view;
  }
}

// A relayout through a new view, as every commit makes one, unpacks into the
// room the last layout took: a one-dirty relayout takes none of its own.
TEST(LayoutTreeView, ALaterViewUnpacksIntoTheRoomOfTheLastLayout) {
  Builder b;
  b.begin();
  std::vector<std::uint32_t> leaves;
  for (int i = 0; i < 40; ++i)
    leaves.push_back(b.add(sized(static_cast<float>(i), 3)));
  const std::uint32_t root = b.add(sized(100, 100), leaves);
  const flexgrid::BoxStyle* unpacked = nullptr;
  {
    LayoutTreeView first(b.store, nullptr);
    first.layout_root(root, window(100, 100));
    unpacked = &first.style(leaves[7]);
  }
  EXPECT_EQ(b.store.unpacked_styles.room(), b.store.nodes.size());
  clear_node_cache(b.store.node(leaves[7]));
  clear_node_cache(b.store.node(root));
  LayoutTreeView second(b.store, nullptr);
  second.layout_root(root, window(100, 100));
  EXPECT_EQ(&second.style(leaves[7]), unpacked) << "the same room, the same order";
  EXPECT_EQ(second.style(leaves[7]).size.width, Length::points(7));
  EXPECT_EQ(b.store.unpacked_styles.room(), b.store.nodes.size());
}

// The styles a pass over an empty store hands over as it makes the nodes
// are the ones the next layout reads, wherever the handing stops: at a
// style written again, past the room the store had, or in a tree small
// enough for slots of its own.
TEST(LayoutTreeView, AHandedOverStyleIsTheOneItsNodeHolds) {
  struct Case {
    const char* name;
    std::size_t leaves;
    std::size_t reserved;
    std::optional<std::size_t> rewritten;
  };
  for (const Case& c :
       {Case{"all handed", 40, 64, std::nullopt}, Case{"one written again", 40, 64, 3},
        Case{"past the room", 40, 0, {}}, Case{"own slots", 8, 64, std::nullopt}}) {
    Builder b;
    if (c.reserved != 0) b.store.reserve(c.reserved);
    b.begin();
    std::vector<std::uint32_t> leaves;
    std::vector<float> widths;
    for (std::size_t i = 0; i < c.leaves; ++i) {
      widths.push_back(static_cast<float>(1 + i % 7));
      leaves.push_back(b.add(sized(widths.back(), 3)));
      b.store.hand_over_style(leaves.back());
    }
    if (c.rewritten) {
      widths[*c.rewritten] = 50;
      b.rewrite(*c.rewritten + 1, sized(50, 3));
    }
    FullStyle row = sized(2000, 10);
    row.align_items.keyword = flexgrid::ItemAlign::Start;
    const std::uint32_t root = b.add(row, leaves);
    b.store.hand_over_style(root);
    LayoutTreeView view(b.store, nullptr);
    view.layout_root(root, window(2000, 10));
    for (std::size_t i = 0; i < c.leaves; ++i) {
      EXPECT_EQ(view.style(leaves[i]).size.width, Length::points(widths[i])) << c.name << " " << i;
      EXPECT_EQ(b.store.node(leaves[i]).size[0], widths[i]) << c.name << " " << i;
    }
    EXPECT_EQ(view.style(root).size.width, Length::points(2000)) << c.name;
  }
}

// Nodes whose compact styles are equal share one unpacked style, and every
// node reads its own style however many distinct ones a tree has; a
// zero of the other sign or a box makes a style distinct.
TEST(LayoutTreeView, EqualCompactStylesShareOneUnpackedStyle) {
  Builder b;
  b.begin();
  constexpr int kDistinct = 100;
  std::vector<std::uint32_t> leaves;
  for (int i = 0; i < 2 * kDistinct; ++i)
    leaves.push_back(b.add(sized(static_cast<float>(i % kDistinct), 3)));
  const std::uint32_t zero = b.add(sized(0, 3));
  const std::uint32_t negative_zero = b.add(sized(-0.0f, 3));
  FullStyle grid = sized(0, 3);
  grid.grid_template_columns = {flexgrid::TrackSize::fixed(Length::points(5))};
  const std::uint32_t boxed = b.add(grid);
  ASSERT_TRUE(b.store.node(boxed).style.is_boxed());
  LayoutTreeView view(b.store, nullptr);
  for (int i = 0; i < 2 * kDistinct; ++i) {
    const flexgrid::BoxStyle& s = view.style(leaves[static_cast<std::size_t>(i)]);
    EXPECT_EQ(s.size.width, Length::points(static_cast<float>(i % kDistinct))) << i;
    EXPECT_EQ(&s, &view.style(leaves[static_cast<std::size_t>((i + kDistinct) % (2 * kDistinct))]));
  }
  const flexgrid::BoxStyle& first = view.style(leaves[0]);
  EXPECT_EQ(&view.style(zero), &first);
  for (std::uint32_t other : {negative_zero, boxed})
    EXPECT_NE(&view.style(other), &first) << other;
  EXPECT_TRUE(std::signbit(view.style(negative_zero).size.width.value()));
}

TEST(LayoutTreeView, AGridContainerKeepsItsTrackGeometry) {
  Builder b;
  b.begin();
  std::uint32_t a = b.add(sized(10, 10));
  std::uint32_t c = b.add(sized(10, 10));
  FullStyle grid = sized(100, 40);
  grid.display = flexgrid::Display::Grid;
  grid.grid_template_columns = {flexgrid::TrackSize::fixed(Length::points(30)),
                                flexgrid::TrackSize::fr(1)};
  std::uint32_t root = b.add(grid, {a, c});
  LayoutTreeView view(b.store, nullptr);
  view.layout_root(root, window(100, 100));
  ASSERT_TRUE(b.store.node(root).grid_detail);
  EXPECT_EQ(b.store.node(root).grid_detail->columns,
            (std::vector<flexgrid::GridTrackGeometry>{{0, 30}, {30, 70}}));
  EXPECT_FALSE(b.store.node(a).grid_detail);
}

TEST(LayoutTreeView, SnapBasisRoundsBasesOfANonWrappingColumnOnly) {
  struct Case {
    FlexDirection direction;
    bool wrap;
    float first, second;
  };
  for (Case c :
       {Case{FlexDirection::Column, false, 10, 11}, Case{FlexDirection::Column, true, 10.4f, 10.6f},
        Case{FlexDirection::Row, false, 10.4f, 10.6f}}) {
    Builder b;
    b.begin();
    FullStyle item;
    item.flex_shrink = 0;
    item.flex_basis = Length::points(10.4f);
    std::uint32_t x = b.add(item);
    item.flex_basis = Length::points(10.6f);
    std::uint32_t y = b.add(item);
    FullStyle container = sized(100, 100);
    container.flex_direction = c.direction;
    if (c.wrap) container.flex_wrap = flexgrid::FlexWrap::Wrap;
    std::uint32_t root = b.add(container, {x, y});
    b.store.node(root).style.justify_content |= PackedStyle::kSnapBasis;
    LayoutTreeView view(b.store, nullptr);
    view.layout_root(root, window(100, 100));
    int axis = c.direction == FlexDirection::Row ? 0 : 1;
    EXPECT_FLOAT_EQ(b.store.node(x).size[axis], c.first);
    EXPECT_FLOAT_EQ(b.store.node(y).size[axis], c.second);
  }
}

class FixedText final : public LeafMeasure {
 public:
  Size<float> measure_leaf(std::uint32_t owner, Size<std::optional<float>> known,
                           Size<AvailableSpace>) override {
    owners.push_back(owner);
    return {known.width.value_or(70.0f), 18.0f};
  }
  std::vector<std::uint32_t> owners;
};

TEST(LayoutTreeView, MeasuredLeavesGoToTheLeafMeasureOthersKeepTheirStyle) {
  Builder b;
  b.begin();
  FullStyle start;
  start.align_items.keyword = flexgrid::ItemAlign::FlexStart;
  std::uint32_t text = b.add(FullStyle{}, {}, true);
  std::uint32_t plain = b.add(sized(5, 6));
  std::uint32_t empty = b.add(FullStyle{});
  start.size = {Length::points(300), Length::points(100)};
  std::uint32_t root = b.add(start, {text, plain, empty});
  FixedText measure;
  LayoutTreeView view(b.store, &measure);
  view.layout_root(root, window(300, 100));
  EXPECT_EQ(b.store.node(text).size[0], 70);
  EXPECT_EQ(b.store.node(text).size[1], 18);
  EXPECT_EQ(b.store.node(plain).size[0], 5);
  EXPECT_EQ(b.store.node(empty).size[0], 0);
  ASSERT_FALSE(measure.owners.empty());
  for (std::uint32_t o : measure.owners)
    EXPECT_EQ(o, 0u);
}

// A leaf that nothing measures answers requests that differ only in the
// space, the axis or whether a known size is definite from one cache
// entry, with the answer it gives when laid out afresh; a measured leaf
// keeps them apart, as its measure reads the space.
TEST(LayoutTreeView, AnUnmeasuredLeafSharesOneEntryAcrossSpacesAndAxes) {
  using flexgrid::LayoutRequest;
  using flexgrid::RequestedAxis;
  LayoutRequest base;
  base.mode = flexgrid::RunMode::SizeOnly;
  base.parent = {400.0f, std::nullopt};
  std::vector<LayoutRequest> requests;
  for (RequestedAxis axis :
       {RequestedAxis::Horizontal, RequestedAxis::Vertical, RequestedAxis::Both})
    for (AvailableSpace space : {AvailableSpace::min_content(), AvailableSpace::max_content(),
                                 AvailableSpace::definite(55.0f)})
      for (bool indefinite : {false, true}) {
        LayoutRequest r = base;
        r.axis = axis;
        r.available = {space, AvailableSpace::definite(90.0f)};
        r.indefinite.width = indefinite;
        requests.push_back(r);
      }
  FullStyle padded;
  padded.size.width = Length::percent(0.1f);
  padded.padding.left = Length::points(3.0f);
  for (bool measured : {false, true}) {
    SCOPED_TRACE(measured ? "measured" : "unmeasured");
    Builder b;
    b.begin();
    const std::uint32_t leaf = b.add(padded, {}, measured);
    FixedText measure;
    LayoutTreeView view(b.store, &measure);
    for (const LayoutRequest& r : requests) {
      const flexgrid::LayoutOutput fresh = view.layout_child(leaf, r);
      clear_node_cache(b.store.node(leaf));
      EXPECT_EQ(view.layout_child(leaf, r).size, fresh.size);
    }
    clear_node_cache(b.store.node(leaf));
    measure.owners.clear();
    for (const LayoutRequest& r : requests)
      EXPECT_EQ(view.layout_child(leaf, r).size.width, 40.0f);
    if (measured) {
      EXPECT_GT(measure.owners.size(), 1u);
      continue;
    }
    const std::optional<std::vector<LayoutRequest>> kept = cached_requests(b.store.node(leaf));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1u);
    // Content sizing sets the own width aside, and nothing keeps it.
    clear_node_cache(b.store.node(leaf));
    LayoutRequest content = requests.front();
    content.sizing = flexgrid::SizingMode::Content;
    EXPECT_EQ(view.layout_child(leaf, content).size, (Size<float>{3.0f, 0.0f}));
    EXPECT_TRUE(node_cache_empty(b.store.node(leaf)));
  }
}

// The leaf measure of a text that wraps at the width it is given: 7
// points a glyph, lines of 18, with the available height set aside.
class WrappingText final : public LeafMeasure {
 public:
  Size<float> measure_leaf(std::uint32_t, Size<std::optional<float>> known,
                           Size<AvailableSpace> available) override {
    ++calls;
    float width = known.width.value_or(
        available.width.is_definite() ? std::min(available.width.value, 280.0f) : 280.0f);
    if (available.width.kind == AvailableSpace::MinContent && !known.width) width = 35.0f;
    const float lines = std::ceil(280.0f / std::max(width, 35.0f));
    return {width, known.height.value_or(18.0f * lines)};
  }
  int calls = 0;
};

// The measure as the engine calls it, for laying a leaf out without the view.
class DirectMeasure final : public flexgrid::Measure {
 public:
  explicit DirectMeasure(LeafMeasure& m) : m_(m) {}
  Size<float> measure(Size<std::optional<float>> known, Size<AvailableSpace> available) override {
    return m_.measure_leaf(0, known, available);
  }

 private:
  LeafMeasure& m_;
};

// A measured leaf's requests that differ only in the available height, in
// the available width once the width is known, in the axis or in whether
// a known size is definite are measured once and share one cache entry;
// each answer is the one the leaf's layout gives the request as asked.
// Known sizes and the available width of an unknown one stay apart.
TEST(LayoutTreeView, AMeasuredLeafMeasuresOnceWhereOnlyTheHeightSpaceDiffers) {
  using flexgrid::LayoutRequest;
  using flexgrid::RequestedAxis;
  struct Group {
    std::optional<float> known_width;
    std::optional<float> known_height;
    AvailableSpace width_space;
  };
  const Group groups[] = {{std::nullopt, std::nullopt, AvailableSpace::max_content()},
                          {std::nullopt, std::nullopt, AvailableSpace::min_content()},
                          {std::nullopt, std::nullopt, AvailableSpace::definite(100.0f)},
                          {std::nullopt, 16.0f, AvailableSpace::max_content()},
                          {140.0f, std::nullopt, AvailableSpace::max_content()}};
  FullStyle padded;
  padded.padding.left = Length::points(3.0f);
  Builder b;
  b.begin();
  const std::uint32_t leaf = b.add(padded, {}, true);
  WrappingText measure;
  LayoutTreeView view(b.store, &measure);
  const flexgrid::BoxStyle& style = view.style(leaf);
  for (const Group& g : groups) {
    const int before = measure.calls;
    for (AvailableSpace height : {AvailableSpace::min_content(), AvailableSpace::max_content(),
                                  AvailableSpace::definite(30.0f)})
      for (RequestedAxis axis : {RequestedAxis::Horizontal, RequestedAxis::Vertical})
        for (bool indefinite : {false, true}) {
          LayoutRequest r;
          r.mode = flexgrid::RunMode::SizeOnly;
          r.known = {g.known_width, g.known_height};
          r.available = {g.width_space, height};
          if (g.known_width && indefinite) r.available.width = AvailableSpace::definite(90.0f);
          r.axis = axis;
          r.indefinite.height = indefinite;
          DirectMeasure direct(measure);
          const int counted = measure.calls;
          const Size<float> asked = flexgrid::layout_leaf(style, r, &direct).size;
          measure.calls = counted;
          EXPECT_EQ(view.layout_child(leaf, r).size, asked);
        }
    EXPECT_EQ(measure.calls - before, 1);
  }
  const std::optional<std::vector<LayoutRequest>> kept = cached_requests(b.store.node(leaf));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), std::size(groups));
}

// A leaf reads the space it is laid out into only through its measure,
// which reads the width alone; a container reads both, and a view without
// a measure lays every leaf out from its style.
TEST(LayoutTreeView, OnlyAMeasuredLeafsWidthAndContainersReadTheSpace) {
  Builder b;
  b.begin();
  const std::uint32_t text = b.add(FullStyle{}, {}, true);
  const std::uint32_t plain = b.add(sized(5, 6));
  const std::uint32_t root = b.add(FullStyle{}, {text, plain});
  FixedText measure;
  struct Case {
    std::uint32_t node;
    bool measured_view;
    bool width;
    bool height;
  };
  const Case cases[] = {{text, true, true, false},
                        {plain, true, false, false},
                        {root, true, true, true},
                        {text, false, false, false},
                        {root, false, true, true}};
  for (const Case& c : cases) {
    const LayoutTreeView view(b.store, c.measured_view ? &measure : nullptr);
    EXPECT_EQ(view.reads_available(c.node, true), c.width) << "node " << c.node;
    EXPECT_EQ(view.reads_available(c.node, false), c.height) << "node " << c.node;
  }
}

// A row asked for its height and then laid out at that height offers its
// flex column first max-content and then a definite height: the column's
// answers to the two are the same, and it is laid out and kept once for
// both, in two size entries, not four.
TEST(LayoutTreeView, AFlexColumnSharesItsEntriesAcrossDefiniteHeightSpaces) {
  Builder b;
  b.begin();
  const std::uint32_t text = b.add(FullStyle{}, {}, true);
  // No automatic minimums, whose min-content asks would add entries of
  // their own.
  FullStyle column_style;
  column_style.flex_direction = FlexDirection::Column;
  column_style.min_size = {Length::points(0), Length::points(0)};
  const std::uint32_t column = b.add(column_style, {text, b.add(sized(20, 10))});
  FullStyle row_style;
  row_style.align_items.keyword = flexgrid::ItemAlign::Center;
  row_style.min_size = column_style.min_size;
  const std::uint32_t row = b.add(row_style, {column});
  FullStyle root_style = sized(300, 200);
  root_style.flex_direction = FlexDirection::Column;
  const std::uint32_t root = b.add(root_style, {row});
  WrappingText measure;
  LayoutTreeView view(b.store, &measure);
  view.layout_root(root, window(300, 200));
  EXPECT_EQ(b.store.node(column).size[0], 280);
  EXPECT_EQ(b.store.node(column).size[1], 28);
  const std::optional<std::vector<flexgrid::LayoutRequest>> kept =
      cached_requests(b.store.node(column));
  ASSERT_TRUE(kept);
  const auto sized_entries = std::count_if(kept->begin(), kept->end(), [](const auto& r) {
    return r.mode == flexgrid::RunMode::SizeOnly;
  });
  EXPECT_EQ(sized_entries, 2);
  EXPECT_EQ(b.store.node(column).cache_extra, nullptr);
}

// A flex row offers its items the height it is laid out into, and reads
// it nowhere else: when no item tells a definite height from max-content
// space (leaves, flex columns, such rows), the row answers every definite
// height as max-content, with one size entry for all of them, and its
// answers are the engine's own for each height. A block item may read the
// height, and a row holding one keeps an entry for each.
TEST(LayoutTreeView, ARowWhoseItemsReadNoHeightSharesOneEntryAcrossDefiniteHeights) {
  using flexgrid::LayoutRequest;
  using flexgrid::RequestedAxis;
  enum class Item { Text, Column, NestedRow, Hidden, Block };
  struct Case {
    Item item;
    bool reads;
  };
  const Case cases[] = {{Item::Text, false},
                        {Item::Column, false},
                        {Item::NestedRow, false},
                        {Item::Hidden, false},
                        {Item::Block, true}};
  for (const Case& c : cases) {
    Builder b;
    b.begin();
    const std::uint32_t text = b.add(FullStyle{}, {}, true);
    std::uint32_t item = text;
    FullStyle item_style;
    item_style.padding.top = Length::points(4.0f);
    if (c.item == Item::Column) item_style.flex_direction = FlexDirection::Column;
    if (c.item == Item::Hidden) item_style.display = flexgrid::Display::None;
    if (c.item == Item::Block) item_style.display = flexgrid::Display::Block;
    if (c.item != Item::Text) item = b.add(item_style, {text});
    FullStyle row_style;
    row_style.padding.bottom = Length::points(6.0f);
    const std::uint32_t row = b.add(row_style, {item, b.add(sized(20, 10))});
    WrappingText measure;
    LayoutTreeView view(b.store, &measure);
    for (AvailableSpace width : {AvailableSpace::min_content(), AvailableSpace::definite(120.0f)}) {
      for (AvailableSpace height :
           {AvailableSpace::definite(30.0f), AvailableSpace::definite(200.0f),
            AvailableSpace::max_content()}) {
        LayoutRequest r;
        r.mode = flexgrid::RunMode::SizeOnly;
        r.axis = RequestedAxis::Horizontal;
        r.available = {width, height};
        EXPECT_EQ(view.layout_child(row, r).size, flexgrid::layout_flex(view, row, r).size)
            << "item " << static_cast<int>(c.item);
      }
    }
    const std::optional<std::vector<LayoutRequest>> kept = cached_requests(b.store.node(row));
    ASSERT_TRUE(kept) << "item " << static_cast<int>(c.item);
    const auto sized_entries = std::count_if(kept->begin(), kept->end(), [](const auto& r) {
      return r.mode == flexgrid::RunMode::SizeOnly;
    });
    EXPECT_EQ(sized_entries, c.reads ? 6 : 2) << "item " << static_cast<int>(c.item);
  }
}

TEST(LayoutTreeView, AbsoluteDescendantOfAStaticBoxIsPlacedByTheRelativeAncestor) {
  Builder b;
  b.begin();
  FullStyle abs = sized(10, 10);
  abs.position = flexgrid::Position::Absolute;
  abs.inset.right = Length::points(0);
  abs.inset.bottom = Length::points(0);
  std::uint32_t a = b.add(abs);
  FullStyle inner = sized(50, 50);
  inner.margin.left = Length::points(20);
  std::uint32_t mid = b.add(inner, {a});
  FullStyle outer = sized(200, 100);
  outer.position = flexgrid::Position::Relative;
  std::uint32_t rel = b.add(outer, {mid});
  std::uint32_t root = b.add(sized(300, 300), {rel});
  LayoutTreeView view(b.store, nullptr);
  view.layout_root(root, window(300, 300));
  // At the relative box's bottom right, written relative to its parent.
  EXPECT_EQ(b.store.node(a).location[0], 200 - 10 - 20);
  EXPECT_EQ(b.store.node(a).location[1], 100 - 10);
}

// Runs `body` on a thread with a small stack.
void on_small_stack(std::size_t bytes, std::function<void()> body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    (*static_cast<std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &body), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(LayoutTreeView, ATreeDeeperThanTheStackLaysOutOnNewSegments) {
  constexpr int kDepth = 600;
  Builder b;
  b.begin();
  std::uint32_t node = b.add(sized(1, 1));
  FullStyle wrapper;
  wrapper.padding.left = Length::points(1);
  for (int i = 0; i < kDepth; ++i)
    node = b.add(wrapper, {node});
  float width = 0;
  on_small_stack(128 * 1024, [&] {
    LayoutTreeView view(b.store, nullptr);
    width = view.layout_root(node, window(5000, 100)).size.width;
  });
  EXPECT_EQ(width, kDepth + 1);
}

// A layout marks written only the boxes it moved: laid out again in the
// same space nothing is, and a narrower window moves the row and the item
// that grows with it but not the fixed one.
TEST(LayoutTreeView, ALayoutMarksWrittenOnlyTheBoxesItMoved) {
  Builder b;
  b.begin();
  const std::uint32_t fixed = b.add(sized(20, 10));
  FullStyle grows = sized(0, 10);
  grows.flex_grow = 1.0f;
  const std::uint32_t grown = b.add(grows);
  FullStyle row;
  row.size.width = Length::percent(1.0f);
  const std::uint32_t root = b.add(row, {fixed, grown});
  std::uint32_t root_slot = root;
  LayoutTreeView(b.store, nullptr).layout_root(root, window(100, 50));
  b.store.end_frame(root_slot, [](std::uint32_t, std::uint32_t) {});

  struct Case {
    const char* what;
    float width;
    bool fixed, grown, root;
  };
  const Case cases[] = {
      {"the same space", 100, false, false, false},
      {"a narrower window", 80, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_node_cache(b.store.node(root));
    clear_node_cache(b.store.node(grown));
    clear_node_cache(b.store.node(fixed));
    std::vector<std::uint32_t> written;
    LayoutTreeView(b.store, nullptr, &written).layout_root(root, window(c.width, 50));
    EXPECT_EQ(b.store.box_written(fixed), c.fixed);
    EXPECT_EQ(b.store.box_written(grown), c.grown);
    EXPECT_EQ(b.store.box_written(root), c.root);
    // The view hands out each slot it marked, once.
    std::vector<std::uint32_t> marked;
    for (const std::uint32_t slot : {fixed, grown, root})
      if (b.store.box_written(slot)) marked.push_back(slot);
    std::ranges::sort(written);
    EXPECT_EQ(written, marked);
    b.store.end_frame(root_slot, [](std::uint32_t, std::uint32_t) {});
  }
}

}  // namespace
}  // namespace tarn
