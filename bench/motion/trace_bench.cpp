// The native frame trace and the rewind tape on the 10k-node history tree,
// against the same frame's layout and paint (the peer every case is read
// against): a trace's first line, a line with one row moved, a line with
// nothing changed, a tape frame with nothing changed, and the memory a 2 s
// tape of one moving element holds.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/history_tree.h"
#include "tarn-text/context.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tooling/rewind_tape.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tooling/trace/trace_recorder.h"
#include "testing/font_folder.h"

namespace {

struct TracedHistory {
  TracedHistory() {
    testing::use_private_font_folder();
    rt = std::make_unique<tarn::Runtime>(1200, 800, 1, 0,
                                         tarn::TextContext::create({}, "Inter", "Inter"));
    hooks.on_view = [this] { return bench::build_history_tree(styles, texts); };
    rt->commit.dirty = 1;
    for (int i = 0; i < 4; ++i)
      benchmark::DoNotOptimize(rt->run_frame(hooks, 0.0, 1.0 / 60.0));
  }

  [[nodiscard]] std::unique_ptr<tarn::TraceRecorder> recorder() const {
    return tarn::create_trace_recorder("/dev/null", 1200, 800, 60, 1, "wall");
  }

  // A row in the middle of the list, moved back and forth by a point, as
  // a paint pass that kept every other row in place leaves it.
  void move_row(int frame) {
    const auto mid = static_cast<std::uint32_t>(rt->paint.painted.size() / 2);
    tarn::Rect& r = rt->paint.painted[mid].rect;
    r.x += (frame % 2 == 0) ? 1.0f : -1.0f;
    tarn::PaintedChanges& changes = rt->paint.painted_changes;
    ++changes.pass;
    changes.all = false;
    changes.rewritten.assign(1, mid);
  }

  // What the runtime tells the tape of the frame.
  [[nodiscard]] tarn::TapeFeed feed() const {
    const tarn::PaintedChanges& changes = rt->paint.painted_changes;
    return {rt->commit.apply_count, changes.pass, changes.all, changes.rewritten};
  }

  bench::HistoryApp app;
  bench::HistoryStyles styles = bench::history_styles();
  std::vector<std::string> texts = bench::history_texts();
  tarn::testing::ScriptedHooks hooks = tarn::testing::ScriptedHooks::of(app);
  std::unique_ptr<tarn::Runtime> rt;
};

void BM_PeerLayoutAndPaint(benchmark::State& state) {
  TracedHistory h;
  for (auto _ : state) {
    h.rt->commit.relayout = 1;
    benchmark::DoNotOptimize(h.rt->layout_and_paint(h.hooks, 0.0, false));
  }
}
BENCHMARK(BM_PeerLayoutAndPaint)->Unit(benchmark::kMillisecond);

void BM_TraceFirstLine(benchmark::State& state) {
  TracedHistory h;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<tarn::TraceRecorder> r = h.recorder();
    state.ResumeTiming();
    tarn::write_trace_frame(*r, *h.rt, 16.0, 1.0, {});
    state.PauseTiming();
    r.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TraceFirstLine)->Unit(benchmark::kMillisecond);

void BM_TraceOneRowMoved(benchmark::State& state) {
  TracedHistory h;
  std::unique_ptr<tarn::TraceRecorder> r = h.recorder();
  tarn::write_trace_frame(*r, *h.rt, 0.0, 1.0, {});
  int frame = 0;
  for (auto _ : state) {
    h.move_row(frame++);
    tarn::write_trace_frame(*r, *h.rt, frame * 16.0, 1.0, {});
  }
}
BENCHMARK(BM_TraceOneRowMoved)->Unit(benchmark::kMillisecond);

void BM_TraceNothingChanged(benchmark::State& state) {
  TracedHistory h;
  std::unique_ptr<tarn::TraceRecorder> r = h.recorder();
  tarn::write_trace_frame(*r, *h.rt, 0.0, 1.0, {});
  double t = 0.0;
  for (auto _ : state)
    tarn::write_trace_frame(*r, *h.rt, t += 16.0, 1.0, {});
}
BENCHMARK(BM_TraceNothingChanged)->Unit(benchmark::kMillisecond);

void BM_TapeNothingChanged(benchmark::State& state) {
  TracedHistory h;
  const std::shared_ptr<tarn::RewindTape> tape = tarn::RewindTape::create(2.0, 1 << 20);
  double t = 0.0;
  for (auto _ : state) {
    tape->record_frame(t += 1.0 / 60.0, 1200, 800, h.rt->tree.nodes, h.rt->paint.painted, {},
                       h.feed());
  }
}
BENCHMARK(BM_TapeNothingChanged)->Unit(benchmark::kMillisecond);

// Two seconds at 60 Hz with one row moving: the tape's own estimate.
void BM_TapeTwoSecondsOneMoving(benchmark::State& state) {
  TracedHistory h;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    const std::shared_ptr<tarn::RewindTape> tape = tarn::RewindTape::create(2.0, 1 << 20);
    for (int frame = 0; frame < 120; ++frame) {
      h.move_row(frame);
      tape->record_frame(frame / 60.0, 1200, 800, h.rt->tree.nodes, h.rt->paint.painted, {},
                         h.feed());
    }
    bytes =
        tape->read([](const tarn::RewindTapeRecord& r) { return tarn::tape_memory_estimate(r); });
  }
  state.counters["tape_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TapeTwoSecondsOneMoving)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
