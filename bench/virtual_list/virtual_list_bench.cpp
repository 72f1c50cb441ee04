// The virtual list's per-frame geometry at 10^4 to 10^6 rows: moving the
// window, the visible range and a rebuild of the row tops. And the memo key
// hash over the key paths of the history-shaped tree of
// ../shared/bench/history-tree.md, against std::hash<std::string_view>.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/history_tree.h"
#include "tarn/el/virtual_list.h"
#include "tarn/memo/key_hash.h"

namespace {

constexpr float kViewport = 800.0f;

// Rows of mixed measured heights, as a scrolled history list holds them.
tarn::VirtualList list_of(std::int64_t rows) {
  tarn::VirtualList list;
  for (std::int64_t i = 0; i < rows; ++i) {
    list.row_keys.push_back("row-" + std::to_string(i));
    float h = 40.0f + static_cast<float>(i % 7) * 6.0f;
    list.heights.push_back(h);
    list.measurements.emplace_back(h);
    list.stamps.push_back(1);
  }
  list.gap = 4.0f;
  list.viewport = kViewport;
  list.rebuild_key_index();
  return list;
}

void BM_UpdateWindow(benchmark::State& state) {
  tarn::VirtualList list = list_of(state.range(0));
  float max = list.max_offset();
  float offset = 0.0f;
  for (auto _ : state) {
    offset += 97.0f;
    if (offset > max) offset = 0.0f;
    list.update_window(offset, false, nullptr);
    benchmark::DoNotOptimize(list.window_end);
  }
}
BENCHMARK(BM_UpdateWindow)->Arg(10'000)->Arg(100'000)->Arg(1'000'000);

void BM_VisibleRange(benchmark::State& state) {
  tarn::VirtualList list = list_of(state.range(0));
  float max = list.max_offset();
  float offset = 0.0f;
  for (auto _ : state) {
    offset += 97.0f;
    if (offset > max) offset = 0.0f;
    benchmark::DoNotOptimize(list.visible_range(offset, false));
  }
}
BENCHMARK(BM_VisibleRange)->Arg(10'000)->Arg(100'000)->Arg(1'000'000);

// One row measured anew makes the tops stale; the next read rebuilds them.
void BM_RebuildTops(benchmark::State& state) {
  tarn::VirtualList list = list_of(state.range(0));
  std::uint64_t generation = 2;
  for (auto _ : state) {
    list.record_height(0, static_cast<float>(generation % 2 ? 41 : 40), generation);
    ++generation;
    benchmark::DoNotOptimize(list.edge(list.row_count()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RebuildTops)->Arg(10'000)->Arg(100'000)->Arg(1'000'000);

// The key path of every keyed element, split as (parent path, key).
struct KeyPath {
  std::string parent;
  std::string key;
};

void collect(const tarn::El& e, const std::string& parent, std::vector<KeyPath>& out) {
  std::string path = parent;
  if (e.key_text) {
    out.push_back({parent, *e.key_text});
    path = parent.empty() ? *e.key_text : parent + "/" + *e.key_text;
  }
  for (const tarn::El& child : e.children_list)
    collect(child, path, out);
}

std::vector<KeyPath> history_key_paths() {
  bench::HistoryStyles styles = bench::history_styles();
  std::vector<std::string> texts = bench::history_texts();
  std::vector<KeyPath> paths;
  collect(bench::build_history_tree(styles, texts), "", paths);
  return paths;
}

void BM_MemoKeyHash(benchmark::State& state) {
  std::vector<KeyPath> paths = history_key_paths();
  for (auto _ : state) {
    for (const KeyPath& p : paths)
      benchmark::DoNotOptimize(tarn::memo_key_hash(p.parent, p.key));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(BM_MemoKeyHash);

// The peer hashes the joined path, as a table keyed by the whole path would.
void BM_StdHashOfPath(benchmark::State& state) {
  std::vector<std::string> joined;
  for (const KeyPath& p : history_key_paths())
    joined.push_back(p.parent + "/" + p.key);
  std::hash<std::string_view> hash;
  for (auto _ : state) {
    for (const std::string& path : joined)
      benchmark::DoNotOptimize(hash(path));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(joined.size()));
}
BENCHMARK(BM_StdHashOfPath);

}  // namespace

BENCHMARK_MAIN();
