// Layout of the history-shaped tree (../shared/bench/history-tree.md)
// through the layout store and tree view: a full layout, a relayout after
// one text leaf changes, and a clean relayout. The peer is Chromium laying
// out the same boxes (tools/layout_fixtures/bench_chromium.py).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-layout/store.h"
#include "tarn-layout/view.h"

namespace {

using flexgrid::AvailableSpace;
using flexgrid::FlexDirection;
using flexgrid::FullStyle;
using flexgrid::ItemAlign;
using flexgrid::Length;
using flexgrid::Size;
using tarn::LayoutStore;
using tarn::PackedStyle;

constexpr int kRows = 909;
constexpr std::size_t kNodes = 7 + 11 * kRows;

// Text leaves: 7 points per character, clamped to a definite available
// width, 18 points high.
class TextMeasure final : public tarn::LeafMeasure {
 public:
  Size<float> measure_leaf(std::uint32_t owner, Size<std::optional<float>> known,
                           Size<AvailableSpace> available) override {
    float width = 7.0f * static_cast<float>(chars[owner]);
    if (available.width.is_definite()) width = std::min(width, available.width.value);
    return {known.width.value_or(width), known.height.value_or(18.0f)};
  }
  std::vector<int> chars;
};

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

struct BenchTree {
  LayoutStore store = LayoutStore::with_capacity(kNodes);
  TextMeasure measure;
  std::vector<std::uint32_t> parent;  // by node index
  std::uint32_t root = 0;
  std::uint32_t dirty_title = 0;  // row 454's title

  std::uint64_t next_key = 1;
  std::uint32_t add(const FullStyle& style, std::vector<std::uint32_t> children, int chars = 0) {
    std::uint64_t mark = store.child_stack.size();
    for (std::uint32_t c : children)
      store.push_child(c);
    auto owner = static_cast<std::uint32_t>(measure.chars.size());
    measure.chars.push_back(chars);
    std::uint32_t index = store
                              .update_node(next_key++, owner, tarn::pack_layout_style(style),
                                           chars > 0, 1, false, mark, false)
                              .index;
    if (parent.size() <= index) parent.resize(index + 1, 0xFFFFFFFF);
    for (std::uint32_t c : children)
      parent[c] = index;
    return index;
  }

  BenchTree() {
    store.begin_frame();
    std::uint32_t s = 1;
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

    std::vector<std::uint32_t> rows;
    for (int r = 0; r < kRows; ++r) {
      std::uint32_t portrait = add(leaf(48, 48), {});
      std::uint32_t title = add(base_style(), {}, next_chars());
      std::uint32_t subtitle = add(base_style(), {}, next_chars());
      if (r == 454) dirty_title = title;
      FullStyle text_col = container(FlexDirection::Column);
      text_col.gap.height = Length::points(2);
      std::uint32_t text = add(text_col, {title, subtitle});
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
      row.padding = {Length::points(12), Length::points(12), Length::points(12),
                     Length::points(12)};
      row.gap.width = Length::points(8);
      row.align_items.keyword = ItemAlign::Center;
      rows.push_back(add(row, {portrait, text, spacer_node, stats_node, button}));
    }
    FullStyle list = container(FlexDirection::Column);
    list.flex_grow = 1;
    list.flex_shrink = 1;
    list.flex_basis = Length::points(0);
    list.overflow_x = list.overflow_y = flexgrid::Overflow::Scroll;
    std::uint32_t list_node = add(list, rows);

    FullStyle root_style = container(FlexDirection::Column);
    root_style.size = {Length::points(1200), Length::points(800)};
    root_style.padding = {Length::points(16), Length::points(16), Length::points(16),
                          Length::points(16)};
    root = add(root_style, {header_node, list_node});
    parent[root] = 0xFFFFFFFF;
  }

  void layout() {
    tarn::LayoutTreeView view(store, &measure);
    view.layout_root(root, {AvailableSpace::definite(1200), AvailableSpace::definite(800)});
  }

  // The relayout's rule: the changed node and its ancestors lose their
  // caches, up to the first one already empty.
  void change_title(int chars) {
    measure.chars[store.slot_owner[dirty_title]] = chars;
    for (std::uint32_t n = dirty_title; n != 0xFFFFFFFF; n = parent[n]) {
      if ((store.node(n).cache_flags & 0x3FF) == 0 && n != dirty_title) break;
      tarn::clear_node_cache(store.node(n));
    }
  }
};

// The figures the tree description gives.
void check(const BenchTree& t) {
  const LayoutStore& s = t.store;
  const tarn::LayoutNode& list = s.node(s.child(s.node(t.root), 1));
  const tarn::LayoutNode& row0 = s.node(s.child(list, 0));
  const tarn::LayoutNode& portrait = s.node(s.child(row0, 0));
  const tarn::LayoutNode& last = s.node(s.child(list, kRows - 1));
  const tarn::LayoutNode& button = s.node(s.child(last, 4));
  float px = 16 + row0.location[0] + portrait.location[0];
  float py = 16 + 56 + row0.location[1] + portrait.location[1];
  float bx = 16 + last.location[0] + button.location[0];
  float by = 16 + 56 + last.location[1] + button.location[1];
  if (px != 28 || py != 84 || bx != 1140 || by != 65468 || button.size[0] != 32) {
    std::fprintf(stderr, "layout check failed: portrait (%g, %g), button (%g, %g)\n", px, py, bx,
                 by);
    std::abort();
  }
}

void apply_sampling(benchmark::internal::Benchmark* b) {
  b->Repetitions(50)->MinTime(0.02)->ReportAggregatesOnly(true)->ComputeStatistics(
      "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

void per_node(benchmark::State& state) {
  state.counters["per_node"] = benchmark::Counter(
      static_cast<double>(kNodes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FullLayout(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<BenchTree>();
    state.ResumeTiming();
    tree->layout();
    state.PauseTiming();
    check(*tree);
    tree.reset();
    state.ResumeTiming();
  }
  per_node(state);
}
BENCHMARK(BM_FullLayout)->Apply(apply_sampling);

void BM_RelayoutOneDirtyLeaf(benchmark::State& state) {
  BenchTree tree;
  tree.layout();
  bool longer = true;
  for (auto _ : state) {
    tree.change_title(longer ? 42 : 37);
    longer = !longer;
    tree.layout();
  }
  check(tree);
  per_node(state);
}
BENCHMARK(BM_RelayoutOneDirtyLeaf)->Apply(apply_sampling);

void BM_CleanRelayout(benchmark::State& state) {
  BenchTree tree;
  tree.layout();
  for (auto _ : state)
    tree.layout();
  check(tree);
  per_node(state);
}
BENCHMARK(BM_CleanRelayout)->Apply(apply_sampling);

}  // namespace

BENCHMARK_MAIN();
