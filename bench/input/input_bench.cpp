// Pointer moves over the history tree at 1200 × 800, as the window host
// hands them to the runtime: the hit test over the hit list the last paint
// left, then the pointer entry (hover target, move events, a held press's
// tracking). Rows handle presses and hover changes. No outside engine
// routes this input; the budget is 2 µs a move at 10k nodes, and the cost
// follows the hit entries the paint left, not the nodes, so 1k and 10k
// nodes with the same rows on screen stay within 1.5× of each other. Wheel
// notches over the list are measured as whole frames, against unchanged
// frames of the same tree.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/history_tree.h"
#include "bench/ratio_reporter.h"
#include "tarn-text/context.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/frame/wheel_entries.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"

namespace {

constexpr int kSettleFrames = 4;

// The history tree whose rows also hear when the pointer comes and goes.
tarn::El hovering_history(const bench::HistoryStyles& styles,
                          const std::vector<std::string>& texts) {
  tarn::El root = bench::build_history_tree(styles, texts);
  for (tarn::El& row : root.children_list[1].children_list) {
    row.handlers_mut().on_hover_change = tarn::shared_typed_handler<void(bool, tarn::HandlerCx&)>(
        [](bench::HistoryApp&, bool, tarn::HandlerCx&) {});
  }
  return root;
}

struct PointerOverHistory {
  bench::HistoryApp app;
  bench::HistoryStyles styles = bench::history_styles();
  std::vector<std::string> texts;
  std::unique_ptr<tarn::Runtime> rt;
  tarn::testing::ScriptedHooks hooks = tarn::testing::ScriptedHooks::of(app);
  // Points over the header and the rows on screen, in an order that
  // crosses a row edge on most moves.
  std::vector<tarn::Point> points;

  explicit PointerOverHistory(int rows) : texts(bench::history_texts(rows)) {
    testing::use_private_font_folder();
    rt = std::make_unique<tarn::Runtime>(1200, 800, 1, 0,
                                         tarn::TextContext::create({}, "Inter", "Inter"));
    hooks.on_view = [this] { return hovering_history(styles, texts); };
    rt->commit.dirty = 1;
    for (int i = 0; i < kSettleFrames; ++i)
      (void)rt->run_frame(hooks, 0.0, 1.0 / 60.0);
    for (int k = 0; k < 64; ++k)
      points.push_back(tarn::Point{20.0f + static_cast<float>((k * 37) % 64) * 18.0f,
                                   30.0f + static_cast<float>((k * 23) % 64) * 11.5f});
  }
};

// 90 and 909 rows: 997 and 10,006 nodes, the same rows on screen.
void history_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(90)->Arg(bench::kHistoryRows);
}

void count(benchmark::State& state) {
  state.counters["nodes"] =
      static_cast<double>(bench::history_nodes(static_cast<int>(state.range(0))));
  state.SetItemsProcessed(state.iterations());
}

void BM_HitTest(benchmark::State& state) {
  PointerOverHistory f(static_cast<int>(state.range(0)));
  const tarn::HitCx hit = tarn::hit_records(*f.rt);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tarn::pointer_target_at(hit, f.points[k]));
    k = (k + 1) % f.points.size();
  }
  count(state);
}
BENCHMARK(BM_HitTest)->Apply(history_sizes)->Unit(benchmark::kNanosecond);

// One pointer entry a move; the events it queues are dropped as the next
// frame would take them.
void run_moves(benchmark::State& state, PointerOverHistory& f) {
  std::size_t k = 0;
  double now = 1.0;
  for (auto _ : state) {
    tarn::host_pointer_move(*f.rt, f.points[k], now);
    f.rt->input.input_queue.clear();
    k = (k + 1) % f.points.size();
    now += 0.001;
  }
  count(state);
}

void BM_PointerMove(benchmark::State& state) {
  PointerOverHistory f(static_cast<int>(state.range(0)));
  run_moves(state, f);
}
BENCHMARK(BM_PointerMove)->Apply(history_sizes)->Unit(benchmark::kNanosecond);

// The same moves while the primary button is held on the first row.
void BM_PointerMoveHeld(benchmark::State& state) {
  PointerOverHistory f(static_cast<int>(state.range(0)));
  tarn::host_pointer_press(*f.rt, tarn::Point{100.0f, 120.0f}, 0.5);
  run_moves(state, f);
}
BENCHMARK(BM_PointerMoveHeld)->Apply(history_sizes)->Unit(benchmark::kNanosecond);

// A wheel notch and the frames of its glide (100 points take 0.2 s), down
// and up in turn over the list, against as many unchanged frames of the
// same tree: within 2×, and no frame builds the view.
constexpr int kGlideFrames = 14;

void frames_counted(benchmark::State& state, PointerOverHistory& f, int views_before) {
  count(state);
  state.counters["views"] = static_cast<double>(f.hooks.view_calls - views_before);
}

void BM_WheelGlideFrames(benchmark::State& state) {
  PointerOverHistory f(static_cast<int>(state.range(0)));
  const int views = f.hooks.view_calls;
  float dy = -1.0f;
  for (auto _ : state) {
    tarn::host_wheel_notches(*f.rt, tarn::Point{400.0f, 400.0f}, tarn::WheelNotches{.dy = dy},
                             f.rt->motion.clock);
    dy = -dy;
    for (int i = 0; i < kGlideFrames; ++i)
      benchmark::DoNotOptimize(f.rt->run_frame(f.hooks, 0.0, 1.0 / 60.0));
  }
  frames_counted(state, f, views);
}
BENCHMARK(BM_WheelGlideFrames)->Apply(history_sizes)->Unit(benchmark::kMillisecond);

void BM_UnchangedFrames(benchmark::State& state) {
  PointerOverHistory f(static_cast<int>(state.range(0)));
  const int views = f.hooks.view_calls;
  for (auto _ : state) {
    for (int i = 0; i < kGlideFrames; ++i)
      benchmark::DoNotOptimize(f.rt->run_frame(f.hooks, 0.0, 1.0 / 60.0));
  }
  frames_counted(state, f, views);
}
BENCHMARK(BM_UnchangedFrames)->Apply(history_sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  bench::run_repeated(argc, argv, reporter);
  const std::string rows = "/" + std::to_string(bench::kHistoryRows);
  const double wheel = reporter.cpu_time_of("BM_WheelGlideFrames" + rows);
  const double still = reporter.cpu_time_of("BM_UnchangedFrames" + rows);
  if (wheel > 0 && still > 0)
    std::printf("wheel glide frames, 10k nodes: %.2fx unchanged frames (goal <= 2x)\n",
                wheel / still);
  benchmark::Shutdown();
  return 0;
}
