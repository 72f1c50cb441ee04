// The accessibility update of the history tree, set beside the commit of
// the same tree (bench/commit's peer figure, measured here the same way):
// the first full update, an update after one row's title changed, and an
// unchanged turn, each in nanoseconds a node.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "bench/history_tree.h"
#include "tarn-text/context.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_update.h"
#include "tarn/runtime/app_view.h"
#include "tarn/runtime/runtime.h"
#include "testing/font_folder.h"

namespace {

using bench::HistoryView;

std::unique_ptr<tarn::Runtime> committed(HistoryView& view) {
  testing::use_private_font_folder();
  auto rt = std::make_unique<tarn::Runtime>(1200, 800, 1, 0,
                                            tarn::TextContext::create({}, "Inter", "Inter"));
  rt->commit.budget_ms.reset();
  tarn::HandlerCx cx;
  rt->build_and_commit(view, cx, {});
  return rt;
}

tarn::A11yInputs inputs(const tarn::Runtime& rt) {
  return tarn::A11yInputs{rt.tree,   rt.metrics, rt.focus_state.focus, rt.scroll.states, rt.modal,
                          rt.window, "",         rt.commit.generation};
}

void per_node(benchmark::State& state, const tarn::Runtime& rt) {
  state.counters["nodes"] = static_cast<double>(rt.tree.nodes.size());
  state.counters["ns_per_node"] = benchmark::Counter(
      static_cast<double>(rt.tree.nodes.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CommitHistorySteady(benchmark::State& state) {
  HistoryView view;
  auto rt = committed(view);
  for (auto _ : state) {
    tarn::HandlerCx cx;
    rt->build_and_commit(view, cx, {});
  }
  per_node(state, *rt);
}
BENCHMARK(BM_CommitHistorySteady)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_A11yFirstUpdate(benchmark::State& state) {
  HistoryView view;
  auto rt = committed(view);
  const auto now = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::optional<tarn::A11yState> a11y;
    tarn::A11yState::activate(a11y, "Morvex");
    auto update = tarn::a11y_tree_update(*a11y, inputs(*rt), now);
    benchmark::DoNotOptimize(update);
  }
  per_node(state, *rt);
}
BENCHMARK(BM_A11yFirstUpdate)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_A11yOneTitleChanged(benchmark::State& state) {
  HistoryView view;
  auto rt = committed(view);
  const auto now = std::chrono::steady_clock::now();
  std::optional<tarn::A11yState> a11y;
  tarn::A11yState::activate(a11y, "Morvex");
  (void)tarn::a11y_tree_update(*a11y, inputs(*rt), now);
  for (auto _ : state) {
    state.PauseTiming();
    view.change_title();
    tarn::HandlerCx cx;
    rt->build_and_commit(view, cx, {});
    state.ResumeTiming();
    auto update = tarn::a11y_tree_update(*a11y, inputs(*rt), now);
    benchmark::DoNotOptimize(update);
  }
  per_node(state, *rt);
}
BENCHMARK(BM_A11yOneTitleChanged)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_A11yUnchangedTurn(benchmark::State& state) {
  HistoryView view;
  auto rt = committed(view);
  const auto now = std::chrono::steady_clock::now();
  std::optional<tarn::A11yState> a11y;
  tarn::A11yState::activate(a11y, "Morvex");
  (void)tarn::a11y_tree_update(*a11y, inputs(*rt), now);
  for (auto _ : state) {
    auto update = tarn::a11y_tree_update(*a11y, inputs(*rt), now);
    benchmark::DoNotOptimize(update);
  }
  per_node(state, *rt);
}
BENCHMARK(BM_A11yUnchangedTurn)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
