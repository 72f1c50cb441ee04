// The scroll runtime's per-frame work over the history tree of
// ../shared/bench/history-tree.md at 1200 × 800: the scroll pass of a frame
// that asked for nothing (budget 1 µs), the offsets step that visits every
// node (0.5 ms at 10k nodes, 1k to 10k within 12×); and the reveal of a row
// a 10,000-row virtual list has not built, against a frame that builds and
// commits the same list (1.5× at most: the reveal rebuilds once). No outside
// engine does this work.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/history_tree.h"
#include "bench/ratio_reporter.h"
#include "tarn-text/context.h"
#include "tarn/el/el.h"
#include "tarn/runtime/frame/scroll_records.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/offsets_step.h"
#include "tarn/runtime/scroll/scroll_pass.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"

namespace {

constexpr double kFrameStep = 1.0 / 60.0;
constexpr int kSettleFrames = 4;

// The hooks hold the state by reference, so a Frames stays where it is made.
struct Frames {
  bench::HistoryApp app;
  std::unique_ptr<tarn::Runtime> rt;
  tarn::testing::ScriptedHooks hooks = tarn::testing::ScriptedHooks::of(app);

  explicit Frames(std::function<tarn::El()> view) {
    testing::use_private_font_folder();
    rt = std::make_unique<tarn::Runtime>(1200, 800, 1, 0,
                                         tarn::TextContext::create({}, "Inter", "Inter"));
    hooks.on_view = std::move(view);
    rt->commit.dirty = 1;
    for (int i = 0; i < kSettleFrames; ++i)
      (void)rt->run_frame(hooks, 0.0, kFrameStep);
  }
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;
};

std::unique_ptr<Frames> history_frames(int rows) {
  return std::make_unique<Frames>(
      [styles = bench::history_styles(), texts = bench::history_texts(rows)] {
        return bench::build_history_tree(styles, texts);
      });
}

// 90 and 909 rows: 997 and 10,006 nodes.
void history_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(90)->Arg(bench::kHistoryRows);
}

void count_nodes(benchmark::State& state) {
  state.counters["nodes"] =
      static_cast<double>(bench::history_nodes(static_cast<int>(state.range(0))));
}

void BM_ScrollPassWithoutRequests(benchmark::State& state) {
  const std::unique_ptr<Frames> f = history_frames(bench::kHistoryRows);
  const tarn::ScrollPassCx pass = tarn::scroll_pass_records(*f->rt, f->hooks);
  for (auto _ : state) {
    tarn::HandlerCx cx;
    tarn::scroll_pass(pass, cx, false);
    benchmark::DoNotOptimize(cx);
  }
}
BENCHMARK(BM_ScrollPassWithoutRequests)->Unit(benchmark::kNanosecond);

void BM_ScrollOffsetsStep(benchmark::State& state) {
  const std::unique_ptr<Frames> f = history_frames(static_cast<int>(state.range(0)));
  const tarn::ScrollCx records = tarn::scroll_records(*f->rt);
  for (auto _ : state)
    benchmark::DoNotOptimize(tarn::scroll_offsets_step(records, kFrameStep, true));
  count_nodes(state);
}
BENCHMARK(BM_ScrollOffsetsStep)->Apply(history_sizes)->Unit(benchmark::kMicrosecond);

// A virtual list of 10,000 rows of 24 points in an 800-point view.
tarn::El virtual_rows_view() {
  tarn::El rows = tarn::El{}.key("rows").column().virtualize().growth(tarn::GrowthSpec{});
  rows = std::move(rows).virtual_rows(
      10000,
      [](std::uint64_t i) {
        return tarn::El{}
            .width(tarn::Dimension::points(400))
            .height(tarn::Dimension::points(24))
            .flex_shrink(0.0f)
            .child(tarn::el::text_owned("row " + std::to_string(i)));
      },
      [](std::uint64_t i) { return "row-" + std::to_string(i); }, true);
  return tarn::El{}.column().child(tarn::El{}
                                       .key("list")
                                       .column()
                                       .height(tarn::Dimension::points(800))
                                       .flex_shrink(0.0f)
                                       .scroll_vertical()
                                       .clip()
                                       .child(std::move(rows)));
}

// Each frame reveals a row far from the one the last revealed, so that the
// list never built it.
void BM_RevealUnbuiltVirtualRow(benchmark::State& state) {
  Frames f(virtual_rows_view);
  bool far = true;
  for (auto _ : state) {
    f.rt->pending.push_reveal(far ? "row-9000" : "row-100");
    far = !far;
    benchmark::DoNotOptimize(f.rt->run_frame(f.hooks, 0.0, 0.0));
  }
}
BENCHMARK(BM_RevealUnbuiltVirtualRow)->Unit(benchmark::kMillisecond);

void BM_VirtualListBuildAndCommit(benchmark::State& state) {
  Frames f(virtual_rows_view);
  for (auto _ : state) {
    f.rt->commit.dirty = 1;
    benchmark::DoNotOptimize(f.rt->run_frame(f.hooks, 0.0, 0.0));
  }
}
BENCHMARK(BM_VirtualListBuildAndCommit)->Unit(benchmark::kMillisecond);

void print_goals(const bench::RatioReporter& r) {
  const double pass = r.cpu_time_of("BM_ScrollPassWithoutRequests");
  const double step_1k = r.cpu_time_of("BM_ScrollOffsetsStep/90");
  const double step_10k =
      r.cpu_time_of("BM_ScrollOffsetsStep/" + std::to_string(bench::kHistoryRows));
  if (pass > 0) std::printf("scroll pass without requests: %.0f ns (goal <= 1000 ns)\n", pass);
  if (step_10k > 0)
    std::printf("offsets step, 10k nodes: %.3f ms (goal <= 0.5 ms)\n", step_10k / 1000.0);
  if (step_1k > 0 && step_10k > 0)
    std::printf("offsets step, 1k to 10k nodes: %.1fx (goal <= 12x)\n", step_10k / step_1k);
  const double reveal = r.cpu_time_of("BM_RevealUnbuiltVirtualRow");
  const double build = r.cpu_time_of("BM_VirtualListBuildAndCommit");
  if (reveal > 0 && build > 0)
    std::printf("unbuilt row reveal against a build and commit: %.2fx (goal <= 1.5x)\n",
                reveal / build);
}

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  bench::run_repeated(argc, argv, reporter);
  print_goals(reporter);
  benchmark::Shutdown();
  return 0;
}
