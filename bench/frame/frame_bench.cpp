// One frame of the history tree through the whole frame step: unchanged
// (nothing commits, the tree is painted once), after one colour changed
// (the view is built and committed again), and as a full rebuild that may
// reuse nothing. No outside engine runs this frame; set the figures beside
// bench/commit's and bench/layout's for the same tree.
//
// The process-wide heap thresholds bench/element sets are a switch here:
// run once plain and once with --mallopt to see what glibc's trimming costs
// a frame that rebuilds the tree.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/history_tree.h"
#include "tarn-text/context.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"

namespace {

constexpr double kFrameStep = 1.0 / 60.0;

struct HistoryFrames {
  bench::HistoryApp app;
  bench::HistoryStyles styles = bench::history_styles();
  std::vector<std::string> texts = bench::history_texts();
  tarn::Color colour{1.0f, 1.0f, 1.0f, 1.0f};
  std::unique_ptr<tarn::Runtime> rt;
  tarn::testing::ScriptedHooks hooks = tarn::testing::ScriptedHooks::of(app);

  HistoryFrames() {
    testing::use_private_font_folder();
    rt = std::make_unique<tarn::Runtime>(1200, 800, 1, 0,
                                         tarn::TextContext::create({}, "Inter", "Inter"));
    hooks.on_view = [this] {
      return tarn::El{}.background(colour).child(bench::build_history_tree(styles, texts));
    };
    rt->commit.dirty = 1;
    frame();
  }

  void frame() { benchmark::DoNotOptimize(rt->run_frame(hooks, 0.0, kFrameStep)); }
};

void BM_FrameUnchanged(benchmark::State& state) {
  HistoryFrames f;
  for (auto _ : state)
    f.frame();
  state.counters["views"] = static_cast<double>(f.hooks.view_calls);
}
BENCHMARK(BM_FrameUnchanged)->Unit(benchmark::kMicrosecond);

void BM_FrameOneColourChanged(benchmark::State& state) {
  HistoryFrames f;
  for (auto _ : state) {
    f.colour.r = f.colour.r == 1.0f ? 0.5f : 1.0f;
    f.rt->commit.dirty = 1;
    f.frame();
  }
}
BENCHMARK(BM_FrameOneColourChanged)->Unit(benchmark::kMillisecond);

void BM_FrameFullRebuild(benchmark::State& state) {
  HistoryFrames f;
  for (auto _ : state) {
    f.rt->commit.force_full_build = 1;
    f.rt->commit.dirty = 1;
    f.frame();
  }
}
BENCHMARK(BM_FrameFullRebuild)->Unit(benchmark::kMillisecond);

// Takes --mallopt out of the arguments; answers whether it was there.
bool take_mallopt_switch(int& argc, char** argv) {
  bool found = false;
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--mallopt") == 0) {
      found = true;
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (take_mallopt_switch(argc, argv)) {
    // bench/element's thresholds: the heap keeps what a frame's build frees.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
