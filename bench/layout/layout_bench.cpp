// Layout of the history-shaped tree (../shared/bench/history-tree.md)
// through the layout store and tree view: a full layout, a relayout after
// one text leaf changes, and a clean relayout, at 1,000, 10,000 (the shared
// tree) and 100,000 nodes, the shared tree's rows repeated. The peer is
// Chromium laying out the same boxes (tools/layout_fixtures/bench_chromium.py).
//
// Beside the time per node each case prints what one layout costs in memory
// and text measurement: heap allocations (all and per node) and the bytes
// they ask for, counted by the replaced global operator new while the layout
// call runs, and the leaf measure's calls per text leaf it had to measure
// (all of them in a full layout, the changed one in a relayout).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/counting_new.h"
#include "bench/layout_tree.h"

namespace {

using bench::BenchTree;
using bench::check;
using bench::counted_allocations;

// The counts over one case's iterations, reported per layout.
struct LayoutCost {
  std::uint64_t allocations = 0;
  std::uint64_t bytes = 0;
  std::uint64_t measure_calls = 0;

  void layout(BenchTree& tree) {
    std::uint64_t calls = tree.measure.calls;
    bench::AllocationCount before = counted_allocations;
    counted_allocations.on = true;
    tree.layout();
    counted_allocations.on = false;
    allocations += counted_allocations.allocations - before.allocations;
    bytes += counted_allocations.bytes - before.bytes;
    measure_calls += tree.measure.calls - calls;
  }

  // `leaves`: the text leaves the layout had to measure.
  void report(benchmark::State& state, const BenchTree& tree, double leaves) const {
    auto nodes = static_cast<double>(bench::layout_nodes(tree.rows));
    auto per_layout = [](double v) {
      return benchmark::Counter(v, benchmark::Counter::kAvgIterations);
    };
    state.counters["nodes"] = nodes;
    state.counters["per_node"] = benchmark::Counter(
        nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = per_layout(static_cast<double>(allocations));
    state.counters["allocs_per_node"] = per_layout(static_cast<double>(allocations) / nodes);
    state.counters["bytes"] = per_layout(static_cast<double>(bytes));
    state.counters["measure_per_leaf"] =
        per_layout(static_cast<double>(measure_calls) / leaves);
  }
};

void apply_sampling(benchmark::internal::Benchmark* b) {
  b->Arg(1'000)->Arg(10'000)->Arg(100'000)->ArgName("nodes");
  b->Repetitions(50)->MinTime(0.02)->ReportAggregatesOnly(true)->ComputeStatistics(
      "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// The rows that make about the asked number of nodes: 909 for 10,000.
int rows_for(const benchmark::State& state) {
  return static_cast<int>(state.range(0) / 11);
}

void BM_FullLayout(benchmark::State& state) {
  LayoutCost cost;
  std::unique_ptr<BenchTree> tree;
  for (auto _ : state) {
    state.PauseTiming();
    tree.reset();
    tree = std::make_unique<BenchTree>(rows_for(state));
    state.ResumeTiming();
    cost.layout(*tree);
    state.PauseTiming();
    check(*tree);
    state.ResumeTiming();
  }
  cost.report(state, *tree, 2.0 * tree->rows);
}
BENCHMARK(BM_FullLayout)->Apply(apply_sampling);

void BM_RelayoutOneDirtyLeaf(benchmark::State& state) {
  BenchTree tree(rows_for(state));
  tree.layout();
  LayoutCost cost;
  bool longer = true;
  for (auto _ : state) {
    tree.change_title(longer ? 42 : 37);
    longer = !longer;
    cost.layout(tree);
  }
  check(tree);
  cost.report(state, tree, 1.0);
}
BENCHMARK(BM_RelayoutOneDirtyLeaf)->Apply(apply_sampling);

void BM_CleanRelayout(benchmark::State& state) {
  BenchTree tree(rows_for(state));
  tree.layout();
  LayoutCost cost;
  for (auto _ : state)
    cost.layout(tree);
  check(tree);
  cost.report(state, tree, 2.0 * tree.rows);
}
BENCHMARK(BM_CleanRelayout)->Apply(apply_sampling);

}  // namespace

BENCHMARK_MAIN();
