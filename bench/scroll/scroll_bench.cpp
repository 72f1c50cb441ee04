// The scroll runtime's per-frame work over the history tree of
// ../shared/bench/history-tree.md at 1200 × 800: the scroll pass of a frame
// that asked for nothing (budget 1 µs), the offsets step that visits every
// node (0.5 ms at 10k nodes, 1k to 10k within 12×); and the reveal of a row
// a 10,000-row virtual list has not built, against a frame that builds and
// commits the same list (1.5× at most: the reveal rebuilds once); and the
// row growth pass over 100 growing rows (20 µs a frame at most). No outside
// engine does this work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/history_tree.h"
#include "bench/ratio_reporter.h"
#include "tarn-text/context.h"
#include "tarn/el/el.h"
#include "tarn/runtime/frame/scroll_records.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/offsets_step.h"
#include "tarn/runtime/scroll/row_growth.h"
#include "tarn/runtime/scroll/scroll_pass.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/tree/scene_frame.h"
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

// How many times a frame applied a committed tree.
void commits_per_frame(benchmark::State& state, std::uint64_t applied) {
  state.counters["commits"] =
      benchmark::Counter(static_cast<double>(applied), benchmark::Counter::kAvgIterations);
}

// Each frame reveals a row far from the one the last revealed, so that the
// list never built it.
void BM_RevealUnbuiltVirtualRow(benchmark::State& state) {
  Frames f(virtual_rows_view);
  bool far = true;
  const std::uint64_t applied = f.rt->commit.apply_count;
  for (auto _ : state) {
    f.rt->pending.push_reveal(far ? "row-9000" : "row-100");
    far = !far;
    benchmark::DoNotOptimize(f.rt->run_frame(f.hooks, 0.0, 0.0));
  }
  commits_per_frame(state, f.rt->commit.apply_count - applied);
}
BENCHMARK(BM_RevealUnbuiltVirtualRow)->Unit(benchmark::kMillisecond);

// Each frame jumps the list's offset as far as the reveal above moves it,
// so that the frame builds the rows it lands on: the rebuild a reveal of
// an unbuilt row cannot do without.
void BM_JumpScrollVirtualList(benchmark::State& state) {
  Frames f(virtual_rows_view);
  const auto list = std::ranges::find(f.rt->tree.nodes, std::optional<std::string>("list"),
                                      &tarn::RetainedNode::key);
  tarn::ScrollState* scroll =
      list == f.rt->tree.nodes.end() ? nullptr : f.rt->scroll.states.find(list->node_id);
  if (scroll == nullptr) {
    state.SkipWithError("the list has no scroll state");
    return;
  }
  bool far = true;
  const std::uint64_t applied = f.rt->commit.apply_count;
  for (auto _ : state) {
    scroll->y = far ? 9000.0 * 24.0 : 100.0 * 24.0;
    far = !far;
    benchmark::DoNotOptimize(f.rt->run_frame(f.hooks, 0.0, 0.0));
  }
  commits_per_frame(state, f.rt->commit.apply_count - applied);
}
BENCHMARK(BM_JumpScrollVirtualList)->Unit(benchmark::kMillisecond);

void BM_VirtualListBuildAndCommit(benchmark::State& state) {
  Frames f(virtual_rows_view);
  const std::uint64_t applied = f.rt->commit.apply_count;
  for (auto _ : state) {
    f.rt->commit.dirty = 1;
    benchmark::DoNotOptimize(f.rt->run_frame(f.hooks, 0.0, 0.0));
  }
  commits_per_frame(state, f.rt->commit.apply_count - applied);
}
BENCHMARK(BM_VirtualListBuildAndCommit)->Unit(benchmark::kMillisecond);

constexpr int kGrowingRows = 100;

// A growth list of 100 rows of 24 points; from its second build on every
// row is 48 points, so each grows toward its new height.
struct GrowingRows {
  int builds = 0;
  int rows = kGrowingRows;
};

tarn::El growing_rows_view(const GrowingRows& app) {
  tarn::El list = tarn::El{}.key("rows").column().growth(tarn::GrowthSpec{});
  const float height = app.builds == 0 ? 24.0f : 48.0f;
  for (int i = 0; i < app.rows; ++i)
    list = std::move(list).child(tarn::El{}
                                     .key("row-" + std::to_string(i))
                                     .width(tarn::Dimension::points(400))
                                     .height(tarn::Dimension::points(height))
                                     .flex_shrink(0.0f));
  return tarn::El{}.column().child(std::move(list));
}

constexpr int kHandoffRows = 50;

// What a hand-off over a growing list holds displaced: every row, more
// than the commit's hand-off ever holds, or the elements around the list
// as the commit's holds them (here the list and its ancestors, the view
// having nothing below the list).
enum class Displaced : std::uint8_t { Rows, AroundTheList };

tarn::HandoffRow displaced_row(const tarn::RetainedTree& tree, std::size_t i) {
  const tarn::RetainedNode& n = tree.nodes[i];
  return tarn::HandoffRow{tarn::scene_frame(n, tree.nodes), n.node_id, -10.0f, 0.0f,
                          static_cast<std::uint32_t>(i)};
}

// A hand-off over the rows of a growing list: the first row driving and
// the others following it.
tarn::Handoff handoff_over(const tarn::RetainedTree& tree, std::uint64_t list,
                           Displaced displaced) {
  tarn::Handoff h;
  h.container = list;
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    const tarn::RetainedNode& n = tree.nodes[i];
    if (!n.parent || tree.nodes[*n.parent].node_id != list) continue;
    if (displaced == Displaced::Rows) h.rows.push_back(displaced_row(tree, i));
    if (h.driver == 0) {
      h.driver = n.node_id;
      if (displaced == Displaced::AroundTheList)
        for (std::optional<std::uint32_t> at = n.parent; at; at = tree.nodes[*at].parent)
          h.rows.push_back(displaced_row(tree, *at));
      continue;
    }
    const float height = n.laid_rect[3] - n.laid_rect[1];
    h.followers.push_back(tarn::HandoffFollower{n.node_id, 24.0f, height});
  }
  return h;
}

// One frame of the pass over range(0) rows while every row still grows,
// with a hand-off holding them all when range(1) is 1 or 2 (the rows
// displaced as well when 1): each frame starts the rows again at 24
// points, which costs a store a row beside the pass; half grown, the
// driver keeps the hand-off running.
void BM_RowGrowthPass(benchmark::State& state) {
  GrowingRows rows{.builds = 0, .rows = static_cast<int>(state.range(0))};
  Frames f([&rows] { return growing_rows_view(rows); });
  ++rows.builds;
  f.rt->commit.dirty = 1;
  (void)f.rt->run_frame(f.hooks, 0.0, kFrameStep);
  tarn::MotionState& motion = f.rt->motion;
  if (motion.growth_followers.size() != static_cast<std::size_t>(rows.rows) ||
      motion.growth_states.size() != 1) {
    state.SkipWithError("the rows have no followers");
    return;
  }
  if (state.range(1) != 0)
    motion.growth_states.begin()->second.handoff =
        handoff_over(f.rt->tree, motion.growth_states.begin()->first,
                     state.range(1) == 1 ? Displaced::Rows : Displaced::AroundTheList);
  for (auto _ : state) {
    for (auto& [id, follower] : motion.growth_followers)
      follower.position = 24.0f;
    benchmark::DoNotOptimize(
        tarn::row_growth_pass(f.rt->tree, motion, f.rt->scroll.states,
                              static_cast<float>(kFrameStep)));
  }
  state.counters["rows"] = static_cast<double>(rows.rows);
}
BENCHMARK(BM_RowGrowthPass)
    ->Args({kGrowingRows, 0})
    ->Args({kHandoffRows, 0})
    ->Args({kHandoffRows, 1})
    ->Args({kHandoffRows, 2})
    ->Unit(benchmark::kMicrosecond);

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
  const double growth = r.cpu_time_of("BM_RowGrowthPass/" + std::to_string(kGrowingRows) + "/0");
  if (growth > 0)
    std::printf("row growth pass, %d growing rows: %.2f us a frame (goal <= 20 us)\n", kGrowingRows,
                growth);
  const double alone = r.cpu_time_of("BM_RowGrowthPass/" + std::to_string(kHandoffRows) + "/0");
  const double handed = r.cpu_time_of("BM_RowGrowthPass/" + std::to_string(kHandoffRows) + "/1");
  if (alone > 0 && handed > 0)
    std::printf("row growth pass with a hand-off over %d rows: %.2fx the pass alone (goal <= 1.2x)\n",
                kHandoffRows, handed / alone);
  const double around =
      r.cpu_time_of("BM_RowGrowthPass/" + std::to_string(kHandoffRows) + "/2");
  if (alone > 0 && around > 0)
    std::printf(
        "row growth pass with a hand-off over %d rows, the list's ancestors displaced: %.2fx the "
        "pass alone\n",
        kHandoffRows, around / alone);
  const double reveal = r.cpu_time_of("BM_RevealUnbuiltVirtualRow");
  const double build = r.cpu_time_of("BM_VirtualListBuildAndCommit");
  if (reveal > 0 && build > 0)
    std::printf("unbuilt row reveal against a build and commit: %.2fx (goal <= 1.5x)\n",
                reveal / build);
  const double jump = r.cpu_time_of("BM_JumpScrollVirtualList");
  if (reveal > 0 && jump > 0)
    std::printf("unbuilt row reveal against a jump that builds the same rows: %.2fx\n",
                reveal / jump);
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run_and_print_goals(argc, argv, print_goals);
}
