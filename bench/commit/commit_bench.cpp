// The commit of the history tree: its flatten and measure from nothing,
// again with every row out of an unchanged memo, and again after one title
// changed, to set beside bench/layout's full and one-dirty layout of the
// same tree (no outside engine commits element trees, so the layout figures
// are the peer); the steady full build-and-commit prints its time a node
// against the goal, and so does the commit from nothing, beside the same
// commit with every text shaped before, which parts the commit's own work
// from its texts' first shaping, and over texts that are runs of one letter,
// the workload its goal was set over. A 10,000-row list scrolled by the remount is set beside the
// full build of the same scroll. The whole build-and-commit runs unchanged
// (the relayout path), after one colour changed, and from nothing; the
// history tree's steady full build-and-commit counts its heap allocations
// per node (as bench/layout counts them), and so does the same commit of
// the tree out of unchanged memos. Elided labels are measured against plain
// HarfBuzz shaping the same texts once each. Two hostile shapes run the
// whole build and measure: siblings whose keys repeat (every repeat
// renamed) and a chain of nested elements.

#include <benchmark/benchmark.h>
#include <hb.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/counting_new.h"
#include "bench/history_tree.h"
#include "bench/ratio_reporter.h"
#include "platform/flexgrid/style.h"
#include "tarn-motion/scene/scene.h"
#include "tarn-text/context.h"
#include "tarn/el/text_prepare.h"
#include "tarn/runtime/app_view.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/commit/commit_path.h"
#include "tarn/runtime/commit/memo_runs.h"
#include "tarn/runtime/commit/remount.h"
#include "tarn/runtime/commit/text_layout.h"
#include "tarn/runtime/runtime.h"
#include "testing/font_folder.h"

namespace {

using bench::HistoryView;
using bench::MemoHistoryView;

// The history tree under a panel whose background the benchmark switches.
class PanelView final : public tarn::AppView {
 public:
  tarn::El view() override { return tarn::El{}.background(colour_).child(history_.view()); }
  void change_colour() { colour_.r = colour_.r == 1.0f ? 0.5f : 1.0f; }

 private:
  HistoryView history_;
  tarn::Color colour_{1.0f, 1.0f, 1.0f, 1.0f};
};

void commit(tarn::Runtime& rt, tarn::AppView& view, tarn::CommitReasons reasons = {}) {
  tarn::HandlerCx cx;
  rt.build_and_commit(view, cx, reasons);
}

std::unique_ptr<tarn::Runtime> history_runtime() {
  testing::use_private_font_folder();
  return std::make_unique<tarn::Runtime>(1200, 800, 1, 0,
                                         tarn::TextContext::create({}, "Inter", "Inter"));
}

void install(tarn::Runtime& rt, tarn::CommitOutput& out) {
  rt.tree.nodes = std::move(out.nodes);
  rt.layout = std::move(out.store);
}

// What the apply step does for memo reuse: the runs are filed and the layout
// frame ends, so that the next commit finds both.
void install_applied(tarn::Runtime& rt, tarn::CommitOutput& out) {
  tarn::commit::record_memo_runs(rt.commit.state.memo, out.nodes,
                                 out.memo_runs ? &*out.memo_runs : nullptr, out.reuse_records);
  out.store.end_frame(out.root_slot, [&](std::uint32_t owner, std::uint32_t slot) {
    out.nodes[owner].layout_index = slot;
  });
  install(rt, out);
}

// The view's commit from nothing, each on a fresh runtime whose texts are
// shaped for the first time.
void commit_from_nothing(benchmark::State& state, HistoryView& view) {
  for (auto _ : state) {
    state.PauseTiming();
    auto rt = history_runtime();
    state.ResumeTiming();
    tarn::CommitOutput out;
    rt->build_and_measure(out, view);
    benchmark::DoNotOptimize(out.nodes.data());
    state.PauseTiming();
    rt.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_node"] = benchmark::Counter(
      static_cast<double>(bench::kHistoryNodes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CommitHistoryFull(benchmark::State& state) {
  HistoryView view;
  commit_from_nothing(state, view);
}
BENCHMARK(BM_CommitHistoryFull)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same commit from nothing over texts that are runs of one letter at
// the same lengths, as the tree held them when the goal of 3.7 us a node was
// set: about 35 strings, so the texts' first shaping is a small part of it.
void BM_CommitHistoryFullOneLetterTexts(benchmark::State& state) {
  HistoryView view(bench::history_texts_of_one_letter());
  commit_from_nothing(state, view);
}
BENCHMARK(BM_CommitHistoryFullOneLetterTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same commit from nothing on a fresh runtime whose text context has
// shaped every text of the tree before, as a window's whole view replaced
// finds them: what the commit itself costs beside shaping, which the row
// above pays for every text.
void BM_CommitHistoryFullTextsShaped(benchmark::State& state) {
  HistoryView view;
  std::unique_ptr<tarn::TextContext> text = [&] {
    auto rt = history_runtime();
    tarn::CommitOutput out;
    rt->build_and_measure(out, view);
    return std::move(rt->texts.text);
  }();
  std::uint64_t shaped = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto rt = std::make_unique<tarn::Runtime>(1200, 800, 1, 0, std::move(text));
    const std::uint32_t shaped_before = rt->texts.text->shaped_count();
    state.ResumeTiming();
    tarn::CommitOutput out;
    rt->build_and_measure(out, view);
    benchmark::DoNotOptimize(out.nodes.data());
    state.PauseTiming();
    shaped += rt->texts.text->shaped_count() - shaped_before;
    text = std::move(rt->texts.text);
    rt.reset();
    state.ResumeTiming();
  }
  state.counters["shaped_per_commit"] =
      benchmark::Counter(static_cast<double>(shaped), benchmark::Counter::kAvgIterations);
  state.counters["ns_per_node"] = benchmark::Counter(
      static_cast<double>(bench::kHistoryNodes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CommitHistoryFullTextsShaped)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CommitHistoryOneLabelChanged(benchmark::State& state) {
  HistoryView view;
  auto rt = history_runtime();
  tarn::CommitOutput first;
  rt->build_and_measure(first, view);
  install(*rt, first);
  for (auto _ : state) {
    view.change_title();
    tarn::CommitOutput out;
    rt->build_and_measure(out, view);
    install(*rt, out);
  }
  state.counters["ns_per_node"] = benchmark::Counter(
      static_cast<double>(bench::kHistoryNodes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CommitHistoryOneLabelChanged)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A 400-point viewport over 10,000 rows of 20 points, built by index.
class ListView final : public tarn::AppView {
 public:
  tarn::El view() override {
    using tarn::Dimension;
    using tarn::El;
    El scroll = El{}.key("scroll").height(Dimension::points(400));
    const auto hidden = static_cast<std::uint8_t>(flexgrid::Overflow::Hidden);
    const auto scrolls = static_cast<std::uint8_t>(flexgrid::Overflow::Scroll);
    scroll.style.flex_bits = static_cast<std::uint8_t>(1u | (hidden << 4) | (scrolls << 6));
    El list = El{}.key("list").virtualize().growth(tarn::GrowthSpec{});
    list.style.flex_bits = 1;  // column
    list = std::move(list).virtual_rows(
        10000, [](std::uint64_t) { return El{}.height(Dimension::points(20)).flex_shrink(0.0f); },
        [](std::uint64_t i) { return "row-" + std::to_string(i); }, true);
    return std::move(scroll).child(std::move(list));
  }
};

// Scrolls the list by 60 points a frame, committing each frame by `commit`.
template <class Commit>
void scroll_list(benchmark::State& state, Commit commit) {
  ListView view;
  auto rt = history_runtime();
  rt->set_window_metrics(400, 600, 1.0f);
  tarn::CommitOutput first;
  rt->build_and_measure(first, view);
  std::uint64_t scroller = 0;
  for (const tarn::RetainedNode& n : first.nodes)
    if (n.path == "tarn-frame/scroll") scroller = n.node_id;
  install(*rt, first);
  double offset = 0.0;
  for (auto _ : state) {
    offset = offset >= 150000.0 ? 0.0 : offset + 60.0;
    rt->scroll.states.state(scroller).y = offset;
    tarn::CommitOutput out;
    commit(*rt, view, out);
    install(*rt, out);
  }
}

void BM_ListScrollRemount(benchmark::State& state) {
  scroll_list(state, [&](tarn::Runtime& rt, ListView& view, tarn::CommitOutput& out) {
    if (rt.remount_lists(out, view) != tarn::commit::RemountAnswer::Committed)
      state.SkipWithError("the remount did not commit");
  });
}
BENCHMARK(BM_ListScrollRemount)->Unit(benchmark::kMicrosecond);

void BM_ListScrollFullBuild(benchmark::State& state) {
  scroll_list(state, [](tarn::Runtime& rt, ListView& view, tarn::CommitOutput& out) {
    rt.build_and_measure(out, view);
  });
}
BENCHMARK(BM_ListScrollFullBuild)->Unit(benchmark::kMicrosecond);

void BM_BuildAndCommitUnchanged(benchmark::State& state) {
  PanelView view;
  auto rt = history_runtime();
  rt->commit.budget_ms.reset();
  commit(*rt, view);
  for (auto _ : state) {
    rt->commit.relayout = 1;
    commit(*rt, view, tarn::CommitReason::Relayout);
  }
}
BENCHMARK(BM_BuildAndCommitUnchanged)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same tree committed again and again as a frame commits it: once the
// id-keyed tables are pruned, a steady commit allocates nothing per node.
void BM_BuildAndCommitHistorySteady(benchmark::State& state) {
  HistoryView view;
  auto rt = history_runtime();
  rt->commit.budget_ms.reset();
  commit(*rt, view);
  commit(*rt, view);
  std::uint64_t allocations = 0;
  std::uint64_t shaped = 0;
  for (auto _ : state) {
    const bench::AllocationCount before = bench::counted_allocations;
    const std::uint32_t shaped_before = rt->texts.text->shaped_count();
    bench::counted_allocations.on = true;
    commit(*rt, view);
    bench::counted_allocations.on = false;
    allocations += bench::counted_allocations.allocations - before.allocations;
    shaped += rt->texts.text->shaped_count() - shaped_before;
  }
  const auto nodes = static_cast<double>(rt->tree.nodes.size());
  state.counters["nodes"] = nodes;
  state.counters["allocs_per_node"] = benchmark::Counter(static_cast<double>(allocations) / nodes,
                                                         benchmark::Counter::kAvgIterations);
  // Texts shaped afresh a commit: the caches keep every text of the tree.
  state.counters["shaped_per_commit"] =
      benchmark::Counter(static_cast<double>(shaped), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BuildAndCommitHistorySteady)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same with every row out of an unchanged memo: the commit takes the
// rows' retained nodes over and apply leaves their settled motion alone.
void BM_BuildAndCommitMemoSteady(benchmark::State& state) {
  MemoHistoryView view;
  auto rt = history_runtime();
  rt->commit.budget_ms.reset();
  // The scene steps between commits, as a frame's paint step does, so
  // that what the commit mounted comes to rest.
  commit(*rt, view);
  (void)rt->motion.scene.step();
  commit(*rt, view);
  (void)rt->motion.scene.step();
  std::uint64_t allocations = 0;
  std::size_t kept = 0;
  for (auto _ : state) {
    const bench::AllocationCount before = bench::counted_allocations;
    bench::counted_allocations.on = true;
    commit(*rt, view);
    bench::counted_allocations.on = false;
    allocations += bench::counted_allocations.allocations - before.allocations;
    state.PauseTiming();
    (void)rt->motion.scene.step();
    state.ResumeTiming();
    kept = 0;
    for (const tarn::commit::SettledRun& run : rt->commit.kept_runs)
      kept += run.count;
  }
  const auto nodes = static_cast<double>(rt->tree.nodes.size());
  state.counters["nodes"] = nodes;
  state.counters["settled_nodes"] = static_cast<double>(kept);
  state.counters["allocs_per_node"] = benchmark::Counter(static_cast<double>(allocations) / nodes,
                                                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BuildAndCommitMemoSteady)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_BuildAndCommitOneColour(benchmark::State& state) {
  PanelView view;
  auto rt = history_runtime();
  rt->commit.budget_ms.reset();
  commit(*rt, view);
  for (auto _ : state) {
    view.change_colour();
    commit(*rt, view);
  }
}
BENCHMARK(BM_BuildAndCommitOneColour)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_BuildAndCommitFromNothing(benchmark::State& state) {
  PanelView view;
  for (auto _ : state) {
    state.PauseTiming();
    auto rt = history_runtime();
    rt->commit.budget_ms.reset();
    state.ResumeTiming();
    commit(*rt, view);
    state.PauseTiming();
    rt.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildAndCommitFromNothing)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CommitHistoryMemoHit(benchmark::State& state) {
  MemoHistoryView view;
  auto rt = history_runtime();
  tarn::CommitOutput first;
  rt->build_and_measure(first, view);
  install_applied(*rt, first);
  std::size_t taken = 0;
  for (auto _ : state) {
    tarn::CommitOutput out;
    rt->build_and_measure(out, view);
    taken = out.reuse_records.size();
    install_applied(*rt, out);
  }
  state.counters["runs_taken"] = static_cast<double>(taken);
  state.counters["ns_per_node"] = benchmark::Counter(
      static_cast<double>(bench::kHistoryNodes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CommitHistoryMemoHit)->Unit(benchmark::kMillisecond)->MinTime(1.0);

std::vector<std::string> label_texts() {
  std::vector<std::string> texts;
  for (const std::string& t : bench::history_texts()) {
    std::string label;
    for (std::size_t i = 0; i < t.size(); ++i)
      label += i % 6 == 5 ? ' ' : static_cast<char>('a' + i % 26);
    texts.push_back(std::move(label));
    if (texts.size() == 200) break;
  }
  return texts;
}

// Each label elided at the end to 80 px, as a fresh frame finds them.
void BM_ElidedLabels(benchmark::State& state) {
  testing::use_private_font_folder();
  const std::vector<std::string> texts = label_texts();
  for (auto _ : state) {
    state.PauseTiming();
    auto cx = tarn::TextContext::create({}, "Inter", "Inter");
    state.ResumeTiming();
    for (const std::string& t : texts) {
      tarn::TextSpec spec;
      spec.text = t;
      spec.wrap = 0;
      spec.single_line = 1;
      benchmark::DoNotOptimize(tarn::commit::ellipsize_line(*cx, spec, 1.0f, 80.0f).cut);
    }
    state.PauseTiming();
    cx.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ElidedLabels)->Unit(benchmark::kMicrosecond);

// The same labels elided again in a later frame: each is one lookup in the
// text context's truncation cache.
void BM_ElidedLabelsAgain(benchmark::State& state) {
  testing::use_private_font_folder();
  const std::vector<std::string> texts = label_texts();
  auto cx = tarn::TextContext::create({}, "Inter", "Inter");
  std::vector<tarn::TextSpec> specs;
  for (const std::string& t : texts) {
    tarn::TextSpec& spec = specs.emplace_back();
    spec.text = t;
    spec.wrap = 0;
    spec.single_line = 1;
    tarn::compute_layout_key(spec, 1.0f);
    (void)tarn::commit::ellipsize_line(*cx, spec, 1.0f, 80.0f);
  }
  for (auto _ : state) {
    for (const tarn::TextSpec& spec : specs)
      benchmark::DoNotOptimize(tarn::commit::ellipsize_line(*cx, spec, 1.0f, 80.0f).cut);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ElidedLabelsAgain)->Unit(benchmark::kMicrosecond);

// The peer: HarfBuzz shaping each label once with Inter Regular at 13 px.
void BM_HarfBuzzLabels(benchmark::State& state) {
  const std::vector<std::string> texts = label_texts();
  hb_blob_t* blob = hb_blob_create_from_file("/usr/share/fonts/opentype/inter/Inter-Regular.otf");
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_font_set_scale(font, 13 * 64, 13 * 64);
  hb_buffer_t* buffer = hb_buffer_create();
  for (auto _ : state) {
    for (const std::string& t : texts) {
      hb_buffer_clear_contents(buffer);
      hb_buffer_add_utf8(buffer, t.data(), static_cast<int>(t.size()), 0,
                         static_cast<int>(t.size()));
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(font, buffer, nullptr, 0);
      benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
    }
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_HarfBuzzLabels)->Unit(benchmark::kMicrosecond);

}  // namespace

// `count` siblings over seven keys: all but seven are renamed in each commit.
class RepeatedKeysView final : public tarn::AppView {
 public:
  explicit RepeatedKeysView(std::int64_t count) : count_(count) {}
  tarn::El view() override {
    static constexpr const char* kKeys[] = {"a", "b", "c", "d", "e", "f", "g"};
    tarn::El root = tarn::El{}.key("root");
    for (std::int64_t i = 0; i < count_; ++i)
      root = std::move(root).child(tarn::El{}.key(kKeys[i % 7]));
    return root;
  }

 private:
  std::int64_t count_;
};

// A chain of `depth` elements, each the only child of the one above.
class DeepView final : public tarn::AppView {
 public:
  explicit DeepView(std::int64_t depth) : depth_(depth) {}
  tarn::El view() override {
    tarn::El chain;
    for (std::int64_t i = 1; i < depth_; ++i)
      chain = tarn::El{}.child(std::move(chain));
    return chain;
  }

 private:
  std::int64_t depth_;
};

void commit_shape(benchmark::State& state, tarn::AppView& view) {
  auto rt = history_runtime();
  for (auto _ : state) {
    tarn::CommitOutput out;
    rt->build_and_measure(out, view);
    install(*rt, out);
  }
  state.counters["ns_per_node"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CommitRepeatedSiblingKeys(benchmark::State& state) {
  RepeatedKeysView view(state.range(0));
  commit_shape(state, view);
}
BENCHMARK(BM_CommitRepeatedSiblingKeys)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CommitDeepTree(benchmark::State& state) {
  DeepView view(state.range(0));
  commit_shape(state, view);
}
// 1023 levels and the window's frame are the deepest tree a commit takes;
// deeper views are left out after one walk of the view.
BENCHMARK(BM_CommitDeepTree)
    ->Arg(1000)
    ->Arg(1023)
    ->Arg(3000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

namespace {

// In microseconds a history node, from a case's CPU median in milliseconds;
// 0 when the case did not run.
double us_a_node(const bench::RatioReporter& r, const std::string& name) {
  return r.cpu_time_of(name) * 1e3 / static_cast<double>(bench::kHistoryNodes);
}

// A full commit of the history tree at 1.2 µs a node, from the CPU median
// of the steady full build-and-commit; a commit from nothing at 3.7 µs a
// node, printed with the part of it its texts' first shaping takes.
void print_goals(const bench::RatioReporter& r) {
  const double full = us_a_node(r, "BM_BuildAndCommitHistorySteady/min_time:1.000");
  if (full > 0) std::printf("full commit, 10k nodes: %.2f us a node (goal <= 1.2 us)\n", full);
  const double from_nothing = us_a_node(r, "BM_CommitHistoryFull/min_time:1.000");
  if (from_nothing > 0) {
    std::printf("commit from nothing, 10k nodes: %.2f us a node (goal <= 3.7 us)\n", from_nothing);
  }
  const double one_letter = us_a_node(r, "BM_CommitHistoryFullOneLetterTexts/min_time:1.000");
  if (one_letter > 0) {
    std::printf(
        "commit from nothing, 10k nodes, texts of one letter as the goal was set over: %.2f us a "
        "node (goal <= 3.7 us)\n",
        one_letter);
  }
  const double shaped = us_a_node(r, "BM_CommitHistoryFullTextsShaped/min_time:1.000");
  if (from_nothing > 0 && shaped > 0) {
    std::printf(
        "commit from nothing, 10k nodes: %.2f us a node with its texts shaped before; "
        "shaping and breaking them the first time %.2f us a node\n",
        shaped, from_nothing - shaped);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run_and_print_goals(argc, argv, print_goals);
}
