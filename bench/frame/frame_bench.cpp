// One frame of the history tree through the whole frame step: unchanged
// (nothing commits, the tree is painted once), after one colour or one
// label changed (the view is built and committed again; each also with a
// view that memoises its rows, so that only a changed row is built
// afresh), as a full
// rebuild (the view built again and committed with neither the relayout
// nor the remount road, so only nodes equal to their old ones are kept),
// as a full rebuild that makes the same colour or label change, as a
// first frame, which has no old tree to keep anything of, and the frame
// after it with one label changed, which pays for what the first left to
// later, and as a press
// on a row with interaction traces on and off. No
// outside engine runs this frame; the full rebuild and the first frame
// are set beside the full layout of the same tree alone (as
// bench/layout lays it out), and the other figures beside bench/commit's. Each
// case runs the tree at about 1k, 10k and 100k nodes, so that growth shows
// in one run; each counts its heap allocations per frame and per node, and
// the process's peak resident memory so far. The frame goals follow the table, from the
// CPU medians of interleaved repetitions.
//
// The process-wide heap thresholds bench/element sets are a switch here:
// run once plain and once with --mallopt to see what glibc's trimming costs
// a frame that rebuilds the tree.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/counting_new.h"
#include "bench/history_tree.h"
#include "bench/layout_tree.h"
#include "bench/ratio_reporter.h"
#include "tarn-text/context.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tooling/interaction/perf_switch.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"

namespace {

constexpr double kFrameStep = 1.0 / 60.0;
// Frames the setup runs at most until one builds no view.
constexpr int kSettleFrames = 4;

struct HistoryFrames {
  bench::HistoryApp app;
  bench::HistoryStyles styles = bench::history_styles();
  std::vector<std::string> texts;
  tarn::Color colour{1.0f, 1.0f, 1.0f, 1.0f};
  std::unique_ptr<tarn::Runtime> rt;
  tarn::testing::ScriptedHooks hooks = tarn::testing::ScriptedHooks::of(app);
  std::uint64_t allocations = 0;
  std::uint64_t shaped = 0;
  std::unique_ptr<bench::MemoHistoryView> memo_view;

  // With `memo`, the view hands every row back out of its memo, as a view
  // that memoises its rows does (`bench::MemoHistoryView`, 909 rows).
  explicit HistoryFrames(int rows, bool memo = false) : texts(bench::history_texts(rows)) {
    testing::use_private_font_folder();
    start(tarn::TextContext::create({}, "Inter", "Inter"));
    if (memo) {
      memo_view = std::make_unique<bench::MemoHistoryView>();
      hooks.on_view = [this] { return tarn::El{}.background(colour).child(memo_view->view()); };
    } else {
      hooks.on_view = [this] {
        return tarn::El{}.background(colour).child(bench::build_history_tree(styles, texts));
      };
    }
    rt->commit.dirty = 1;
    frame();
    settle();
  }

  void start(std::unique_ptr<tarn::TextContext> text) {
    rt = std::make_unique<tarn::Runtime>(1200, 800, 1, 0, std::move(text));
  }

  // A new runtime for the next frame to build from nothing; the text
  // context goes over to it, so its texts stay shaped, as they do when a
  // window's whole view is replaced.
  void restart() {
    std::unique_ptr<tarn::TextContext> text = std::move(rt->texts.text);
    rt.reset();
    start(std::move(text));
    rt->commit.dirty = 1;
  }

  // The first frame's layout handlers make the next frame build the view
  // again; the cases start from the frame after that, as a window at rest.
  void settle() {
    for (int i = 0; i < kSettleFrames; ++i) {
      const int views = hooks.view_calls;
      frame();
      if (hooks.view_calls == views) return;
    }
  }

  void frame() {
    const std::uint64_t before = bench::counted_allocations.allocations;
    const std::uint32_t shaped_before = rt->texts.text->shaped_count();
    bench::counted_allocations.on = true;
    benchmark::DoNotOptimize(rt->run_frame(hooks, 0.0, kFrameStep));
    bench::counted_allocations.on = false;
    allocations += bench::counted_allocations.allocations - before;
    shaped += rt->texts.text->shaped_count() - shaped_before;
  }
};

double peak_resident_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void count(benchmark::State& state, const HistoryFrames& f) {
  const auto rows = static_cast<int>(state.range(0));
  const auto frames = static_cast<double>(state.iterations());
  state.counters["nodes"] = static_cast<double>(bench::history_nodes(rows));
  state.counters["allocs_per_frame"] = static_cast<double>(f.allocations) / frames;
  state.counters["allocs_per_node"] =
      static_cast<double>(f.allocations) / frames / static_cast<double>(bench::history_nodes(rows));
  state.counters["peak_rss_mb"] = peak_resident_mb();
  // Texts shaped afresh a frame: a text the caches kept is not shaped again.
  state.counters["shaped_per_frame"] = static_cast<double>(f.shaped) / frames;
  state.counters["glyph_entries"] =
      static_cast<double>(f.rt->texts.text->glyph_cache().entry_count());
}

// 90, 909 and 9,090 rows: 997, 10,006 and 99,997 nodes.
void history_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(90)->Arg(bench::kHistoryRows)->Arg(9090);
}

void BM_FrameUnchanged(benchmark::State& state) {
  HistoryFrames f(static_cast<int>(state.range(0)));
  f.allocations = 0;
  f.shaped = 0;
  for (auto _ : state)
    f.frame();
  state.counters["views"] = static_cast<double>(f.hooks.view_calls);
  count(state, f);
}
BENCHMARK(BM_FrameUnchanged)->Apply(history_sizes)->Unit(benchmark::kMicrosecond);

// Frames that each make one change and commit it, by the road the change
// takes or, with `full_rebuild`, as a full rebuild.
template <class Change>
void run_changes(benchmark::State& state, HistoryFrames& f, bool full_rebuild, Change change) {
  f.allocations = 0;
  f.shaped = 0;
  for (auto _ : state) {
    change();
    if (full_rebuild) f.rt->commit.force_full_build = 1;
    f.rt->commit.dirty = 1;
    f.frame();
  }
  count(state, f);
}

// The root's background colour, white and back.
struct ColourToggle {
  tarn::Color& colour;
  void operator()() const { colour.r = colour.r == 1.0f ? 0.5f : 1.0f; }
};

// The middle row's title grows by a character and back, as a label the
// application rewrites.
struct LabelToggle {
  std::string& title;
  std::string shorter = title;
  std::string longer = title + "7";
  void operator()() const { title = title == shorter ? longer : shorter; }
};

LabelToggle middle_title(HistoryFrames& f, int rows) {
  return LabelToggle{f.texts[2 * static_cast<std::size_t>(rows / 2)]};
}

void BM_FrameOneColourChanged(benchmark::State& state) {
  HistoryFrames f(static_cast<int>(state.range(0)));
  run_changes(state, f, false, ColourToggle{f.colour});
}
BENCHMARK(BM_FrameOneColourChanged)->Apply(history_sizes)->Unit(benchmark::kMillisecond);

void BM_FrameOneLabelChanged(benchmark::State& state) {
  const auto rows = static_cast<int>(state.range(0));
  HistoryFrames f(rows);
  run_changes(state, f, false, middle_title(f, rows));
}
BENCHMARK(BM_FrameOneLabelChanged)->Apply(history_sizes)->Unit(benchmark::kMillisecond);

// The two changes where the view memoises its rows: the changed row comes
// out of a new memo, every other row out of its unchanged one; the root's
// colour leaves every row's memo unchanged.
void BM_FrameOneColourChangedMemo(benchmark::State& state) {
  HistoryFrames f(bench::kHistoryRows, true);
  run_changes(state, f, false, ColourToggle{f.colour});
}
BENCHMARK(BM_FrameOneColourChangedMemo)->Arg(bench::kHistoryRows)->Unit(benchmark::kMillisecond);

void BM_FrameOneLabelChangedMemo(benchmark::State& state) {
  HistoryFrames f(bench::kHistoryRows, true);
  run_changes(state, f, false, [&f] { f.memo_view->change_title(); });
}
BENCHMARK(BM_FrameOneLabelChangedMemo)->Arg(bench::kHistoryRows)->Unit(benchmark::kMillisecond);

void BM_FrameFullRebuild(benchmark::State& state) {
  HistoryFrames f(static_cast<int>(state.range(0)));
  run_changes(state, f, true, [] {});
}
BENCHMARK(BM_FrameFullRebuild)->Apply(history_sizes)->Unit(benchmark::kMillisecond);

// The peers of the two change rows: the same change committed as a full
// rebuild, so that the work the change itself asks for (the new label
// shaped, its row laid out and painted again, the colour's transition) is
// on both sides.
void BM_FrameFullRebuildOneColourChanged(benchmark::State& state) {
  HistoryFrames f(static_cast<int>(state.range(0)));
  run_changes(state, f, true, ColourToggle{f.colour});
}
BENCHMARK(BM_FrameFullRebuildOneColourChanged)
    ->Arg(bench::kHistoryRows)
    ->Unit(benchmark::kMillisecond);

void BM_FrameFullRebuildOneLabelChanged(benchmark::State& state) {
  const auto rows = static_cast<int>(state.range(0));
  HistoryFrames f(rows);
  run_changes(state, f, true, middle_title(f, rows));
}
BENCHMARK(BM_FrameFullRebuildOneLabelChanged)
    ->Arg(bench::kHistoryRows)
    ->Unit(benchmark::kMillisecond);

void BM_FrameFirst(benchmark::State& state) {
  HistoryFrames f(static_cast<int>(state.range(0)));
  f.allocations = 0;
  f.shaped = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.restart();
    state.ResumeTiming();
    f.frame();
  }
  count(state, f);
}
BENCHMARK(BM_FrameFirst)->Apply(history_sizes)->Unit(benchmark::kMillisecond);

// The commit after a first frame, with one label changed: what a first
// frame leaves for the next commit to do is paid in this row. Only the
// second frame is timed and counted.
void BM_FrameAfterFirst(benchmark::State& state) {
  const auto rows = static_cast<int>(state.range(0));
  HistoryFrames f(rows);
  const LabelToggle label = middle_title(f, rows);
  f.allocations = 0;
  f.shaped = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::uint64_t allocations = f.allocations;
    const std::uint64_t shaped = f.shaped;
    f.restart();
    f.frame();
    label();
    f.rt->commit.dirty = 1;
    f.allocations = allocations;
    f.shaped = shaped;
    state.ResumeTiming();
    f.frame();
  }
  count(state, f);
}
BENCHMARK(BM_FrameAfterFirst)->Arg(bench::kHistoryRows)->Unit(benchmark::kMillisecond);

// A press and release on a row and the frame that dispatches them, with
// the commit, layout and paint the handler causes, with interaction traces
// on and off. The environment decides tracing once; the switch is then
// set by hand, and traced frames post to a collector nobody runs, on the
// exporter's thread.
void press_frames(benchmark::State& state, bool traced) {
  (void)tarn::perf_endpoint_from_env();
  HistoryFrames f(static_cast<int>(state.range(0)));
  tarn::trace_switch::state.store(traced ? tarn::trace_switch::State::On
                                         : tarn::trace_switch::State::Off);
  f.allocations = 0;
  f.shaped = 0;
  const tarn::Point row{100.0f, 120.0f};
  // A second apart: no press makes a double click.
  double now = 10.0;
  for (auto _ : state) {
    tarn::host_pointer_press(*f.rt, row, now);
    tarn::host_pointer_release(*f.rt, row, now + 0.05);
    f.frame();
    now += 1.0;
  }
  tarn::trace_switch::state.store(tarn::trace_switch::State::Off);
  count(state, f);
}

void BM_FramePressUntraced(benchmark::State& state) {
  press_frames(state, false);
}
BENCHMARK(BM_FramePressUntraced)->Arg(bench::kHistoryRows)->Unit(benchmark::kMillisecond);

void BM_FramePressTraced(benchmark::State& state) {
  press_frames(state, true);
}
BENCHMARK(BM_FramePressTraced)->Arg(bench::kHistoryRows)->Unit(benchmark::kMillisecond);

// The peer of a full rebuild: bench/layout's full layout of the same tree
// alone, its layout nodes built afresh, outside the timing, for each
// layout.
void BM_LayoutAlone(benchmark::State& state) {
  std::unique_ptr<bench::BenchTree> tree;
  for (auto _ : state) {
    state.PauseTiming();
    tree.reset();
    tree = std::make_unique<bench::BenchTree>(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    tree->layout();
  }
  state.counters["nodes"] = static_cast<double>(bench::layout_nodes(tree->rows));
}
BENCHMARK(BM_LayoutAlone)->Apply(history_sizes)->Unit(benchmark::kMillisecond);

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

// A case's median CPU time at `rows` rows in milliseconds; 0 when it did
// not run.
double case_ms(const bench::RatioReporter& r, const char* name, int rows, double per_ms) {
  return r.cpu_time_of(std::string(name) + "/" + std::to_string(rows)) / per_ms;
}

// An unchanged frame of the 10k tree in 1.5 ms, growing with the tree; a
// frame with one change close to it, and never above a full rebuild.
void print_goals(const bench::RatioReporter& r) {
  const double still_1k = case_ms(r, "BM_FrameUnchanged", 90, 1000.0);
  const double still_10k = case_ms(r, "BM_FrameUnchanged", bench::kHistoryRows, 1000.0);
  const double still_100k = case_ms(r, "BM_FrameUnchanged", 9090, 1000.0);
  const double colour_10k = case_ms(r, "BM_FrameOneColourChanged", bench::kHistoryRows, 1.0);
  const double label_10k = case_ms(r, "BM_FrameOneLabelChanged", bench::kHistoryRows, 1.0);
  const double memo_colour_10k =
      case_ms(r, "BM_FrameOneColourChangedMemo", bench::kHistoryRows, 1.0);
  const double memo_label_10k = case_ms(r, "BM_FrameOneLabelChangedMemo", bench::kHistoryRows, 1.0);
  const double full_10k = case_ms(r, "BM_FrameFullRebuild", bench::kHistoryRows, 1.0);
  const double full_colour_10k =
      case_ms(r, "BM_FrameFullRebuildOneColourChanged", bench::kHistoryRows, 1.0);
  const double full_label_10k =
      case_ms(r, "BM_FrameFullRebuildOneLabelChanged", bench::kHistoryRows, 1.0);
  const double first_10k = case_ms(r, "BM_FrameFirst", bench::kHistoryRows, 1.0);
  const double layout_10k = case_ms(r, "BM_LayoutAlone", bench::kHistoryRows, 1.0);
  if (still_10k > 0)
    std::printf("unchanged frame, 10k nodes: %.2f ms (goal <= 1.5 ms)\n", still_10k);
  if (still_1k > 0 && still_10k > 0)
    std::printf("unchanged frame, 1k to 10k nodes: %.1fx (goal <= 10.5x)\n", still_10k / still_1k);
  if (still_10k > 0 && still_100k > 0) {
    std::printf("unchanged frame, 10k to 100k nodes: %.1fx (goal <= 10.5x)\n",
                still_100k / still_10k);
  }
  if (colour_10k > 0 && still_10k > 0) {
    std::printf(
        "one colour changed, 10k nodes: %.2f ms over the unchanged frame (goal <= 0.5 ms)\n",
        colour_10k - still_10k);
  }
  if (colour_10k > 0 && full_10k > 0) {
    std::printf("one colour changed, 10k nodes: %.2fx a full rebuild (goal <= 1.0x)\n",
                colour_10k / full_10k);
  }
  if (colour_10k > 0 && full_colour_10k > 0) {
    std::printf(
        "one colour changed, 10k nodes: %.2fx a full rebuild with the same change (goal <= "
        "1.0x)\n",
        colour_10k / full_colour_10k);
  }
  if (label_10k > 0 && still_10k > 0) {
    std::printf("one label changed, 10k nodes: %.2f ms over the unchanged frame (goal <= 0.5 ms)\n",
                label_10k - still_10k);
  }
  if (memo_colour_10k > 0 && still_10k > 0) {
    std::printf(
        "one colour changed, rows memoised, 10k nodes: %.2f ms over the unchanged frame (goal <= "
        "0.5 ms)\n",
        memo_colour_10k - still_10k);
  }
  if (memo_label_10k > 0 && still_10k > 0) {
    std::printf(
        "one label changed, rows memoised, 10k nodes: %.2f ms over the unchanged frame (goal <= "
        "0.5 ms)\n",
        memo_label_10k - still_10k);
  }
  if (label_10k > 0 && full_10k > 0) {
    std::printf("one label changed, 10k nodes: %.2fx a full rebuild (goal <= 1.0x)\n",
                label_10k / full_10k);
  }
  if (label_10k > 0 && full_label_10k > 0) {
    std::printf(
        "one label changed, 10k nodes: %.2fx a full rebuild with the same change (goal <= 1.0x)\n",
        label_10k / full_label_10k);
  }
  if (colour_10k > 0 && first_10k > 0) {
    std::printf("one colour changed, 10k nodes: %.2fx a first frame (goal <= 1.0x)\n",
                colour_10k / first_10k);
  }
  if (label_10k > 0 && first_10k > 0) {
    std::printf("one label changed, 10k nodes: %.2fx a first frame (goal <= 1.0x)\n",
                label_10k / first_10k);
  }
  if (full_10k > 0 && layout_10k > 0) {
    std::printf("full rebuild, 10k nodes: %.2fx its layout alone (goal <= 2.0x)\n",
                full_10k / layout_10k);
  }
  if (first_10k > 0 && layout_10k > 0) {
    std::printf("first frame, 10k nodes: %.2fx its layout alone (goal <= 2.0x)\n",
                first_10k / layout_10k);
  }
  const double press_10k = case_ms(r, "BM_FramePressUntraced", bench::kHistoryRows, 1.0);
  const double traced_10k = case_ms(r, "BM_FramePressTraced", bench::kHistoryRows, 1.0);
  if (press_10k > 0 && traced_10k > 0) {
    std::printf("a press frame, 10k nodes, traced: %.3fx untraced (goal <= 1.05x)\n",
                traced_10k / press_10k);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (take_mallopt_switch(argc, argv)) {
    // bench/element's thresholds: the heap keeps what a frame's build frees.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
  }
  return bench::run_and_print_goals(argc, argv, print_goals);
}
