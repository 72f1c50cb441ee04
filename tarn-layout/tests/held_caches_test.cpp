#include "tarn-layout/held_caches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-layout/cache.h"
#include "tarn-layout/store.h"
#include "tarn-layout/view.h"

namespace tarn {
namespace {

using flexgrid::AvailableSpace;
using flexgrid::FlexDirection;
using flexgrid::FullStyle;
using flexgrid::ItemAlign;
using flexgrid::Length;
using flexgrid::Size;

// Text leaves measure at the size the test gives their owner.
class TextSizes final : public LeafMeasure {
 public:
  Size<float> measure_leaf(std::uint32_t owner, Size<std::optional<float>> known,
                           Size<AvailableSpace>) override {
    const Size<float> s = sizes.at(owner);
    return {known.width.value_or(s.width), known.height.value_or(s.height)};
  }
  std::map<std::uint32_t, Size<float>> sizes;
};

// A list of rows, each an icon, a text and a spacer, under a fixed root.
struct ListShape {
  FlexDirection list_direction = FlexDirection::Column;
  ItemAlign list_align = ItemAlign::Normal;
  Length row_min_height = Length::points(0);
  Length row_height = Length::auto_();
};

// Claims the tree bottom-up as flattening does: a node whose child changed
// is claimed with the force flag. Owners are claim order, the same in each
// frame, so that a node's owner names it in both.
class ListBuilder {
 public:
  struct Built {
    std::uint32_t slot;
    bool changed;
  };

  ListBuilder(LayoutStore& store, TextSizes& texts) : store_(store), texts_(texts) {}

  // `text_sizes` gives each row's text size; its measure key follows it.
  std::uint32_t build(const ListShape& shape, const std::vector<Size<float>>& text_sizes) {
    store_.begin_frame();
    key_ = 0;
    owner_ = 0;
    std::vector<Built> rows;
    for (const Size<float>& text : text_sizes)
      rows.push_back(row(shape, text));
    FullStyle list;
    list.flex_direction = shape.list_direction;
    list.align_items.keyword = shape.list_align;
    list.flex_grow = 1.0f;
    list.flex_basis = Length::points(0);
    list.min_size = {Length::points(0), Length::points(0)};
    list.overflow_x = list.overflow_y = flexgrid::Overflow::Scroll;
    const Built l = add(list, rows);
    FullStyle root;
    root.flex_direction = FlexDirection::Column;
    root.size = {Length::points(300), Length::points(200)};
    return add(root, {l}).slot;
  }

  std::vector<std::uint32_t> slots;  // by owner

 private:
  Built row(const ListShape& shape, Size<float> text) {
    FullStyle icon;
    icon.size = {Length::points(10), Length::points(10)};
    icon.flex_shrink = 0.0f;
    const Built i = add(icon, {});
    texts_.sizes[owner_] = text;
    const auto measure = static_cast<std::uint64_t>(text.width * 1000.0f + text.height);
    const Built t = add(FullStyle{}, {}, measure);
    FullStyle spacer;
    spacer.flex_grow = 1.0f;
    const Built s = add(spacer, {});
    FullStyle row;
    row.align_items.keyword = ItemAlign::Center;
    row.padding = {Length::points(4), Length::points(4), Length::points(4), Length::points(4)};
    row.min_size = {Length::points(0), shape.row_min_height};
    row.size.height = shape.row_height;
    row.flex_shrink = 0.0f;
    return add(row, {i, t, s});
  }

  Built add(const FullStyle& style, const std::vector<Built>& children,
            std::optional<std::uint64_t> measure = std::nullopt) {
    const std::uint64_t mark = store_.child_stack.size();
    bool below = false;
    for (const Built& c : children) {
      store_.push_child(c.slot);
      below = below || c.changed;
    }
    const LayoutStore::Update u =
        store_.update_node(++key_, owner_, pack_layout_style(style), measure.has_value(),
                           measure.value_or(0), false, mark, below);
    if (slots.size() <= owner_) slots.resize(owner_ + 1);
    slots[owner_++] = u.index;
    return {u.index, u.changed};
  }

  LayoutStore& store_;
  TextSizes& texts_;
  std::uint64_t key_ = 0;
  std::uint32_t owner_ = 0;
};

struct Box {
  float x, y, w, h;
  bool operator==(const Box&) const = default;
};

std::vector<Box> boxes(const LayoutStore& store, const std::vector<std::uint32_t>& slots) {
  std::vector<Box> out;
  for (const std::uint32_t s : slots) {
    const LayoutNode& n = store.node(s);
    out.push_back({n.location[0], n.location[1], n.size[0], n.size[1]});
  }
  return out;
}

const Size<AvailableSpace> kWindow{AvailableSpace::definite(300), AvailableSpace::definite(200)};

// The boxes a store built afresh from `texts` lays out, with no cache.
std::vector<Box> fresh_boxes(const ListShape& shape, const std::vector<Size<float>>& texts) {
  LayoutStore store = LayoutStore::with_capacity(64);
  TextSizes measure;
  ListBuilder b(store, measure);
  const std::uint32_t root = b.build(shape, texts);
  LayoutTreeView(store, &measure).layout_root(root, kWindow);
  return boxes(store, b.slots);
}

std::vector<std::size_t> every_row(std::size_t count) {
  std::vector<std::size_t> rows(count);
  for (std::size_t row = 0; row < count; ++row)
    rows[row] = row;
  return rows;
}

TEST(HeldCaches, AChangeBelowGivesTheBoxesOfAFreshLayout) {
  struct Case {
    const char* name;
    ListShape shape;
    Size<float> changed_text;
    // Runs between the claims and the layout, as a remount's clearing does.
    std::function<void(LayoutStore&, const std::vector<std::uint32_t>&)> between;
    // The rows whose text changes.
    std::vector<std::size_t> rows{1};
    // The rows whose text measures taller after the claims, each queued
    // dirty with its text as a relayout queues the nodes it finds changed.
    std::vector<std::size_t> queued_rows{};
    std::size_t row_count = 3;
  };
  const ListShape plain;
  ListShape baseline;
  baseline.list_direction = FlexDirection::Row;
  baseline.list_align = ItemAlign::Baseline;
  ListShape sized_rows;
  sized_rows.row_min_height = Length::auto_();
  sized_rows.row_height = Length::points(20);
  ListShape auto_min;
  auto_min.row_min_height = Length::auto_();
  // Owners: rows of four (icon, text, spacer, row), then the list and root.
  const auto clear_list_and_root = [](LayoutStore& store, const std::vector<std::uint32_t>& s) {
    clear_node_cache(store.node(s[12]));
    clear_node_cache(store.node(s[13]));
  };
  const Case cases[] = {
      {"a wider text keeps its row's height", plain, {60, 10}, nullptr},
      {"a taller text grows its row and moves the rows below", plain, {40, 30}, nullptr},
      {"a narrower and shorter text", plain, {20, 6}, nullptr},
      {"baseline-aligned rows", baseline, {40, 30}, nullptr},
      {"rows whose height caps their content", sized_rows, {40, 30}, nullptr},
      {"rows with a content minimum", auto_min, {40, 30}, nullptr},
      {"the list's cache cleared after the claims", plain, {60, 10}, clear_list_and_root},
      {"nothing changed", plain, {40, 10}, nullptr},
      // Several held rows under one held list: each settles before it.
      {"two wider texts", plain, {60, 10}, nullptr, {0, 2}},
      {"two taller texts", plain, {40, 30}, nullptr, {0, 2}},
      {"every text wider", plain, {60, 10}, nullptr, {0, 1, 2}},
      // The held list's only dirty child is one the flatten did not mark.
      {"a row queued after the claims beside a row that answers as before",
       plain,
       {60, 10},
       nullptr,
       {1},
       {2}},
      // More dirty texts than the settling lists, so it reads their marks.
      {"twenty texts wider", plain, {60, 10}, nullptr, every_row(20), {}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutStore store = LayoutStore::with_capacity(64);
    TextSizes measure;
    ListBuilder b(store, measure);
    const std::vector<Size<float>> before(c.row_count, {40, 10});
    std::uint32_t root = b.build(c.shape, before);
    LayoutTreeView view(store, &measure);
    view.layout_root(root, kWindow);
    store.end_frame(root, [](std::uint32_t, std::uint32_t) {});

    std::vector<Size<float>> after = before;
    for (const std::size_t row : c.rows)
      after[row] = c.changed_text;
    root = b.build(c.shape, after);
    if (c.between) c.between(store, b.slots);
    for (const std::size_t row : c.queued_rows) {
      after[row] = {40, 30};
      measure.sizes[row * 4 + 1] = after[row];
      for (const std::size_t owner : {row * 4 + 1, row * 4 + 3}) {
        LayoutNode& n = store.node(b.slots[owner]);
        n.children_word |= LayoutNode::kDirty;
        store.dirty.push_back(b.slots[owner]);
        clear_node_cache(n);
      }
    }
    view.layout_root(root, kWindow);
    EXPECT_EQ(boxes(store, b.slots), fresh_boxes(c.shape, after));
    // A second layout in the same frame finds the caches settled.
    view.layout_root(root, kWindow);
    EXPECT_EQ(boxes(store, b.slots), fresh_boxes(c.shape, after));
    store.end_frame(root, [](std::uint32_t, std::uint32_t) {});
  }
}

// The row's answers hold when its text only widens: the list and the root
// keep their caches, and only the changed row is laid out again.
TEST(HeldCaches, AnAncestorOfARowThatAnswersAsBeforeKeepsItsCache) {
  LayoutStore store = LayoutStore::with_capacity(64);
  TextSizes measure;
  ListBuilder b(store, measure);
  std::uint32_t root = b.build({}, {{40, 10}, {40, 10}, {40, 10}});
  LayoutTreeView view(store, &measure);
  view.layout_root(root, kWindow);
  store.end_frame(root, [](std::uint32_t, std::uint32_t) {});

  root = b.build({}, {{40, 10}, {60, 10}, {40, 10}});
  settle_held_caches(store, view);
  EXPECT_FALSE(node_cache_empty(store.node(b.slots[12])));
  EXPECT_FALSE(node_cache_empty(store.node(root)));
  EXPECT_TRUE(
      std::ranges::all_of(store.dirty, [&](std::uint32_t s) { return store.node(s).dirty(); }));
  EXPECT_EQ(store.node(b.slots[5]).size[0], 60);
}

}  // namespace
}  // namespace tarn
