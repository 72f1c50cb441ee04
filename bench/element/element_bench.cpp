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

#include "bench/history_tree.h"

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

void BM_BuildAndDropHistoryTree(benchmark::State& state) {
  bench::HistoryStyles styles = bench::history_styles();
  std::vector<std::string> texts = bench::history_texts();
  std::uint64_t allocs = 0;
  for (auto _ : state) {
    std::uint64_t before = allocations.load(std::memory_order_relaxed);
    tarn::El tree = bench::build_history_tree(styles, texts);
    benchmark::DoNotOptimize(tree);
    tree = tarn::El{};
    allocs += allocations.load(std::memory_order_relaxed) - before;
  }
  double elements =
      static_cast<double>(bench::kHistoryNodes) * static_cast<double>(state.iterations());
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
