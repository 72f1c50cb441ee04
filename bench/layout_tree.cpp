/*
 * Builds a fixed-shape tree of layout nodes bottom-up in a layout store, lays it out and reads
 * positions back. Each node's owner number indexes the character counts from which text leaves are
 * measured, and a separate parent table lets a text change climb to the root. The constructor only
 * builds; layout() has to run before row_boxes() or check() can read useful geometry. Node
 * locations are relative to the parent, so those two add up the offsets along the way.
 */
#include "bench/layout_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

using flexgrid::AvailableSpace;
using flexgrid::FlexDirection;
using flexgrid::FullStyle;
using flexgrid::ItemAlign;
using flexgrid::Length;
using flexgrid::Size;
using tarn::LayoutStore;

namespace {

// With no shrinking, boxes keep their size when their container is too small, which is what makes
// the rows overflow the list instead of being squeezed. The explicit zero minimum replaces
// flexbox's content-based one.
FullStyle base_style() {
  FullStyle s;
  s.position = flexgrid::Position::Relative;
  s.flex_shrink = 0;
  s.min_size = {Length::points(0), Length::points(0)};
  return s;
}

FullStyle leaf(float w, float h) {
  FullStyle s = base_style();
  s.size = {Length::points(w), Length::points(h)};
  return s;
}

FullStyle container(FlexDirection d) {
  FullStyle s = base_style();
  s.flex_direction = d;
  return s;
}

}  // namespace

// A known dimension wins over the measured one. 42 characters give 294 points, or 200 if the
// available width is a definite 200; the height stays 18, as clamped text does not wrap. The owner
// must be a valid index into chars.
Size<float> TextMeasure::measure_leaf(std::uint32_t owner, Size<std::optional<float>> known,
                                      Size<AvailableSpace> available) {
  ++calls;
  float width = 7.0f * static_cast<float>(chars[owner]);
  if (available.width.is_definite()) width = std::min(width, available.width.value);
  return {known.width.value_or(width), known.height.value_or(18.0f)};
}

// Children must be added before their parent, since their indices are passed in. The mark is the
// stack height before they are pushed, which tells update_node where this node's children begin.
// Every node gets an entry in chars, 0 for those without text, so that owner numbers and entries
// stay in step.
std::uint32_t BenchTree::add(const FullStyle& style, std::vector<std::uint32_t> children,
                             int chars) {
  std::uint64_t mark = store.child_stack.size();
  for (std::uint32_t c : children)
    store.push_child(c);
  auto owner = static_cast<std::uint32_t>(measure.chars.size());
  measure.chars.push_back(chars);
  std::uint32_t index = store
                            .update_node(next_key++, owner, tarn::pack_layout_style(style),
                                         chars > 0, 1, false, mark, false)
                            .index;
  // The index may lie past the end of the table, so it grows as needed, and 0xFFFFFFFF stands for
  // no parent until one is added.
  if (parent.size() <= index) parent.resize(index + 1, 0xFFFFFFFF);
  for (std::uint32_t c : children)
    parent[c] = index;
  return index;
}

BenchTree::BenchTree(int row_count)
    : rows(row_count), store(LayoutStore::with_capacity(layout_nodes(row_count))) {
  store.begin_frame();
  std::uint32_t s = 1;
  // Unsigned wraparound makes this a repeatable sequence of lengths from 6 to 40. The first step
  // gives s = 1015568748, whose upper bits are 15496; modulo 35 that is 26, so the first title has
  // 32 characters.
  auto next_chars = [&] {
    s = s * 1664525u + 1013904223u;
    return 6 + static_cast<int>((s >> 16) % 35);
  };
  std::vector<std::uint32_t> header_leaves;
  for (int i = 0; i < 4; ++i)
    header_leaves.push_back(add(leaf(160, 40), {}));
  FullStyle header = container(FlexDirection::Row);
  header.size.height = Length::points(56);
  header.gap.width = Length::points(12);
  header.align_items.keyword = ItemAlign::Center;
  std::uint32_t header_node = add(header, header_leaves);

  std::vector<std::uint32_t> row_nodes;
  for (int r = 0; r < rows; ++r) {
    std::uint32_t portrait = add(leaf(48, 48), {});
    std::uint32_t title = add(base_style(), {}, next_chars());
    std::uint32_t subtitle = add(base_style(), {}, next_chars());
    if (r == rows / 2) dirty_title = title;
    FullStyle text_col = container(FlexDirection::Column);
    text_col.gap.height = Length::points(2);
    std::uint32_t text = add(text_col, {title, subtitle});
    // The spacer takes all the free width and so pushes the stats and the button to the row's
    // right edge.
    FullStyle spacer = base_style();
    spacer.flex_grow = 1;
    std::uint32_t spacer_node = add(spacer, {});
    std::vector<std::uint32_t> stats_leaves;
    for (int i = 0; i < 3; ++i)
      stats_leaves.push_back(add(leaf(56, 12), {}));
    FullStyle stats = container(FlexDirection::Column);
    stats.gap.height = Length::points(2);
    std::uint32_t stats_node = add(stats, stats_leaves);
    std::uint32_t button = add(leaf(32, 32), {});
    FullStyle row = container(FlexDirection::Row);
    // The 48-point portrait is the tallest item, so with 12 points of padding above and below each
    // row is 72 high, the spacing check() counts on.
    row.padding = {Length::points(12), Length::points(12), Length::points(12), Length::points(12)};
    row.gap.width = Length::points(8);
    row.align_items.keyword = ItemAlign::Center;
    row_nodes.push_back(add(row, {portrait, text, spacer_node, stats_node, button}));
  }
  FullStyle list = container(FlexDirection::Column);
  // A zero basis with growth gives the list the height left over, 800 - 32 - 56 = 712 points,
  // however many rows it holds.
  list.flex_grow = 1;
  list.flex_shrink = 1;
  list.flex_basis = Length::points(0);
  list.overflow_x = list.overflow_y = flexgrid::Overflow::Scroll;
  std::uint32_t list_node = add(list, row_nodes);

  FullStyle root_style = container(FlexDirection::Column);
  root_style.size = {Length::points(1200), Length::points(800)};
  root_style.padding = {Length::points(16), Length::points(16), Length::points(16),
                        Length::points(16)};
  // The order matters: row_boxes() and check() find the list as child 1.
  root = add(root_style, {header_node, list_node});
  parent[root] = 0xFFFFFFFF;
}

void BenchTree::layout() {
  tarn::LayoutTreeView view(store, &measure);
  view.layout_root(root, {AvailableSpace::definite(1200), AvailableSpace::definite(800)});
}

void BenchTree::change_title(int chars) {
  measure.chars[store.claims().owner(dirty_title)] = chars;
  // The climb runs from title to root and stops at the first ancestor whose low ten cache bits are
  // clear, on the rule that everything above it is then clear too. The title itself is exempt from
  // that test, so its parent is looked at even when its own cache is empty.
  for (std::uint32_t n = dirty_title; n != 0xFFFFFFFF; n = parent[n]) {
    if ((store.node(n).cache_flags & 0x3FF) == 0 && n != dirty_title) break;
    tarn::clear_node_cache(store.node(n));
  }
}
std::vector<std::array<float, 4>> BenchTree::row_boxes() const {
  const tarn::LayoutNode& list = store.node(store.child(store.node(root), 1));
  std::vector<std::array<float, 4>> boxes;
  for (int r = 0; r < rows; ++r) {
    const tarn::LayoutNode& row = store.node(store.child(list, static_cast<std::uint32_t>(r)));
    // The list starts at (16, 72), the root's padding plus the 56-point header; these constants
    // must follow any change to either. Row 3 thus has y = 72 + 3 * 72 = 288.
    boxes.push_back({16 + row.location[0], 16 + 56 + row.location[1], row.size[0], row.size[1]});
  }
  return boxes;
}

// The figures the tree description gives; rows are 72 points apart.
void check(const BenchTree& t) {
  // Needs at least one row. The last button's x is 16 + 1168 - 12 - 32 = 1140. Its y starts from
  // 72 + 12 + 8 = 92, the 8 coming from centring 32 points in 48. These are whole numbers that a
  // float holds exactly, so plain comparison works.
  const LayoutStore& s = t.store;
  const tarn::LayoutNode& list = s.node(s.child(s.node(t.root), 1));
  const tarn::LayoutNode& row0 = s.node(s.child(list, 0));
  const tarn::LayoutNode& portrait = s.node(s.child(row0, 0));
  const tarn::LayoutNode& last = s.node(s.child(list, static_cast<std::uint32_t>(t.rows - 1)));
  const tarn::LayoutNode& button = s.node(s.child(last, 4));
  float px = 16 + row0.location[0] + portrait.location[0];
  float py = 16 + 56 + row0.location[1] + portrait.location[1];
  float bx = 16 + last.location[0] + button.location[0];
  float by = 16 + 56 + last.location[1] + button.location[1];
  float last_y = 92 + 72 * static_cast<float>(t.rows - 1);
  if (px != 28 || py != 84 || bx != 1140 || by != last_y || button.size[0] != 32) {
    std::fprintf(stderr, "layout check failed: portrait (%g, %g), button (%g, %g)\n", px, py, bx,
                 by);
    std::abort();
  }
}

}  // namespace bench
