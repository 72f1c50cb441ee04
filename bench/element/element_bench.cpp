// Builds and drops the history-shaped tree of ../shared/bench/history-tree.md
// as elements, the way a view callback does every frame: 909 rows, each with
// two texts, a decoration and two bindings. Reports time and heap
// allocations per element.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn/el/el.h"
#include "tarn/runtime/handler_cx.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using flexgrid::FullStyle;
using flexgrid::Length;
using tarn::Dimension;
using tarn::El;

constexpr int kRows = 909;
constexpr std::size_t kNodes = 7 + 11 * kRows;

struct App {
  int pressed = -1;
};

// Container styles the element setters do not cover, made once like a
// widget helper's constants.
struct Styles {
  tarn::PackedStyle root, header, list, row, text_col, stats_col;
};

Styles make_styles() {
  auto relative = [] {
    FullStyle s;
    s.position = flexgrid::Position::Relative;
    s.flex_shrink = 0.0f;
    s.min_size = {Length::points(0), Length::points(0)};
    return s;
  };
  Styles out;
  FullStyle root = relative();
  root.flex_direction = flexgrid::FlexDirection::Column;
  root.size = {Length::points(1200), Length::points(800)};
  root.padding = {Length::points(16), Length::points(16), Length::points(16), Length::points(16)};
  out.root = tarn::pack_layout_style(root);

  FullStyle header = relative();
  header.size.height = Length::points(56);
  header.gap.width = Length::points(12);
  header.align_items.keyword = flexgrid::ItemAlign::Center;
  out.header = tarn::pack_layout_style(header);

  FullStyle list = relative();
  list.flex_direction = flexgrid::FlexDirection::Column;
  list.flex_grow = 1.0f;
  list.flex_shrink = 1.0f;
  list.flex_basis = Length::points(0);
  list.overflow_x = list.overflow_y = flexgrid::Overflow::Scroll;
  out.list = tarn::pack_layout_style(list);

  FullStyle row = relative();
  row.padding = {Length::points(12), Length::points(12), Length::points(12), Length::points(12)};
  row.gap.width = Length::points(8);
  row.align_items.keyword = flexgrid::ItemAlign::Center;
  out.row = tarn::pack_layout_style(row);

  FullStyle col = relative();
  col.flex_direction = flexgrid::FlexDirection::Column;
  col.gap.height = Length::points(2);
  out.text_col = tarn::pack_layout_style(col);
  out.stats_col = tarn::pack_layout_style(col);
  return out;
}

// Text lengths from the tree's LCG, title then subtitle per row.
std::vector<std::string> make_texts() {
  std::vector<std::string> texts;
  std::uint32_t s = 1;
  for (int i = 0; i < 2 * kRows; ++i) {
    s = s * 1664525u + 1013904223u;
    texts.emplace_back(6 + ((s >> 16) % 35), 'x');
  }
  return texts;
}

El with_style(El e, const tarn::PackedStyle& style) {
  e.style = style;
  return e;
}

El leaf(float w, float h) {
  return El{}.width(Dimension::points(w)).height(Dimension::points(h)).flex_shrink(0.0f);
}

El build_row(const Styles& st, const std::vector<std::string>& texts, int i) {
  std::vector<El> stats;
  stats.reserve(3);
  for (int k = 0; k < 3; ++k)
    stats.push_back(leaf(56, 12));
  std::vector<El> text_col;
  text_col.reserve(2);
  text_col.push_back(tarn::el::text(texts[2 * static_cast<std::size_t>(i)]));
  text_col.push_back(tarn::el::text(texts[2 * static_cast<std::size_t>(i) + 1]));

  std::vector<El> cells;
  cells.reserve(5);
  cells.push_back(leaf(48, 48));
  cells.push_back(with_style(El{}, st.text_col).children(std::move(text_col)));
  cells.push_back(El{}.flex(1.0f));
  cells.push_back(with_style(El{}, st.stats_col).children(std::move(stats)));
  cells.push_back(leaf(32, 32));
  return with_style(El{}, st.row)
      .key(std::to_string(i))
      .background(tarn::Color{0.1f, 0.1f, 0.1f, 1.0f})
      .on_press([i](App& app, tarn::HandlerCx&) { app.pressed = i; })
      .on_layout_tx([](App&, const tarn::Rect&, tarn::HandlerCx&) {})
      .children(std::move(cells));
}

El build_tree(const Styles& st, const std::vector<std::string>& texts) {
  std::vector<El> header;
  header.reserve(4);
  for (int k = 0; k < 4; ++k)
    header.push_back(leaf(160, 40));
  std::vector<El> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i)
    rows.push_back(build_row(st, texts, i));
  return with_style(El{}, st.root)
      .child(with_style(El{}, st.header).children(std::move(header)))
      .child(with_style(El{}, st.list).children(std::move(rows)));
}

void BM_BuildAndDropHistoryTree(benchmark::State& state) {
  Styles styles = make_styles();
  std::vector<std::string> texts = make_texts();
  std::uint64_t allocs = 0;
  for (auto _ : state) {
    std::uint64_t before = allocations.load(std::memory_order_relaxed);
    El tree = build_tree(styles, texts);
    benchmark::DoNotOptimize(tree);
    tree = El{};
    allocs += allocations.load(std::memory_order_relaxed) - before;
  }
  double elements = static_cast<double>(kNodes) * static_cast<double>(state.iterations());
  state.counters["ns_per_element"] =
      benchmark::Counter(elements, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_element"] = static_cast<double>(allocs) / elements;
  state.SetItemsProcessed(static_cast<std::int64_t>(elements));
}
BENCHMARK(BM_BuildAndDropHistoryTree)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  // glibc gives the freed tree's memory back to the kernel after every
  // iteration (trim and mmap thresholds of 128 KiB) and page-faults it in again
  // on the next, which costs about seven times the element work itself; a
  // process that builds a view every frame keeps its heap instead.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
