// Layout of the history-shaped tree (../shared/bench/history-tree.md)
// through the layout store and tree view: a full layout, a relayout after
// one text leaf changes, and a clean relayout. The peer is Chromium laying
// out the same boxes (tools/layout_fixtures/bench_chromium.py).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/layout_tree.h"

namespace {

using bench::BenchTree;
using bench::check;
constexpr std::size_t kNodes = bench::kLayoutNodes;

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
