// Text selection over the log's 5,000-line selectable text, as a drag and
// a copy meet it: a drag step against the layout's hit test alone at the
// same point (goal <= 1.5x), the copied text of the whole selection
// against appending the same slices by hand (goal <= 2x), and the merged
// highlight of a 200-element line against the plain one (goal <= 2x). No
// outside engine does this work; the baselines are the scale.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/counting_new.h"
#include "bench/ratio_reporter.h"
#include "tarn-text/context.h"
#include "tarn/el/el.h"
#include "tarn/runtime/input/autoscroll.h"
#include "tarn/runtime/input/drag_select.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/paint/selection_rects.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"

namespace {

// At 5,000 lines log_lines() makes 128,049 bytes, all ASCII, so any offset up to the text's size
// falls between two characters.
constexpr int kLines = 5000;

std::string log_lines() {
  std::string text;
  for (int i = 0; i < kLines; ++i) {
    // The newline goes before each line but the first, so the text has 4,999 of them and no empty
    // last line.
    if (i > 0) text += '\n';
    text += "12:04:" + std::to_string(i % 60) + " match " + std::to_string(i) + " saved";
  }
  return text;
}

// A runtime holding the log as one selectable text, laid out once in the constructor. The
// benchmarks run no further frames, so the node index and its layout stay valid, and they change
// only the selection.
struct SelectableLog {
  int app = 0;
  std::string text = log_lines();
  std::unique_ptr<tarn::Runtime> rt;
  tarn::testing::ScriptedHooks hooks = tarn::testing::ScriptedHooks::of(app);
  std::uint32_t node = 0;

  SelectableLog() {
    testing::use_private_font_folder();
    rt = std::make_unique<tarn::Runtime>(1200, 800, 1, 0,
                                         tarn::TextContext::create({}, "Inter", "Inter"));
    // The callback keeps this object's address, so a SelectableLog must stay where it was
    // constructed.
    hooks.on_view = [this] {
      return tarn::El{}.key("root").child(
          tarn::el::text(text).key("log").selectable().width(tarn::Dimension::points(900)));
    };
    rt->commit.dirty = 1;
    for (int i = 0; i < 4; ++i)
      (void)rt->run_frame(hooks, 0.0, 1.0 / 60.0);
    // The nodes exist only after the frames above, so the search comes last. It looks for the key
    // the view gave the text; with no match, node would stay 0.
    for (std::uint32_t i = 0; i < rt->tree.nodes.size(); ++i)
      if (rt->tree.nodes[i].key == "log") node = i;
  }

  void select_from(std::uint64_t anchor, std::uint64_t focus, bool active) {
    tarn::SelectionRange range;
    range.anchor = {std::string(rt->tree.nodes[node].path), text, {}};
    // The anchor's unit is empty, starting and ending at the anchor itself, which goes with the
    // Character unit passed below.
    range.anchor_offset = range.unit_start = range.unit_end = anchor;
    range.focus_offset = focus;
    // Active stands for a drag still in progress, Settled for a finished selection such as a copy
    // works on.
    if (active)
      rt->selection = tarn::selection_store::Active{range, tarn::SelectionUnit::Character};
    else
      rt->selection = tarn::selection_store::Settled{range};
  }
};

SelectableLog& selectable_log() {
  // Shared so that the 5,000 lines are laid out once for the whole program. The selection
  // therefore carries over from one benchmark to the next, and those that depend on it call
  // select_from first.
  static SelectableLog log;
  return log;
}

// Both the drag and its baseline cycle through these in the same order, so they resolve the same
// places. Heights jump between 120 and 700, so successive steps land far apart in the text.
const tarn::Point kDragPoints[] = {{200, 300}, {420, 500}, {80, 120}, {600, 700}};

void BM_HitTestAlone(benchmark::State& state) {
  SelectableLog& log = selectable_log();
  const tarn::RetainedNode& n = log.rt->tree.nodes[log.node];
  // The layout is looked up once outside the loop, which leaves the bare hit test as the baseline.
  const tarn::TextRef layout = tarn::text_ref_of(*n.measured_text);
  std::size_t k = 0;
  for (auto _ : state) {
    const tarn::Point p = kDragPoints[k++ % 4];
    benchmark::DoNotOptimize(tarn::paragraphs_hit_test(layout, p.x, p.y));
  }
}
BENCHMARK(BM_HitTestAlone)->Unit(benchmark::kMicrosecond);

void BM_DragSelectToPoint(benchmark::State& state) {
  SelectableLog& log = selectable_log();
  // Offset 10 lies inside the first line, "12:04:0 match 0 saved", just after the "ma" of "match".
  // The selection starts empty there and is active, as a drag needs.
  log.select_from(10, 10, true);
  std::size_t k = 0;
  for (auto _ : state) {
    const tarn::Point p = kDragPoints[k++ % 4];
    // The context is put together anew on each step, so gathering the hit records counts towards
    // the drag's time.
    benchmark::DoNotOptimize(tarn::drag_select_to_point(
        tarn::SelectionInputCx{tarn::hit_records_of(*log.rt), log.rt->selection,
                               log.rt->selection_tracking},
        p));
  }
}
BENCHMARK(BM_DragSelectToPoint)->Unit(benchmark::kMicrosecond);

void BM_CopyText(benchmark::State& state) {
  SelectableLog& log = selectable_log();
  log.select_from(0, log.text.size(), false);
  // Gathered before the loop, so the figure covers building the copied text and not collecting the
  // nodes.
  const tarn::SelectionNodes nodes = tarn::selection_nodes(tarn::hit_records_of(*log.rt));
  for (auto _ : state)
    benchmark::DoNotOptimize(tarn::copy_text(nodes.view, log.rt->selection, tarn::StatesView{}));
}
BENCHMARK(BM_CopyText)->Unit(benchmark::kMicrosecond);

void BM_AppendSlicesByHand(benchmark::State& state) {
  SelectableLog& log = selectable_log();
  for (auto _ : state) {
    // A fresh string each time, so the baseline pays for the allocation as well as for copying the
    // bytes. The log is a single text, so one slice covers the whole selection.
    std::string out;
    out.append(std::string_view(log.text).substr(0, log.text.size()));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_AppendSlicesByHand)->Unit(benchmark::kMicrosecond);

// A line of 200 separately measured words, each its own layout as if it were its own element. The
// words are declared after the context, so they are destroyed before it.
struct WordLine {
  std::unique_ptr<tarn::TextContext> cx;
  std::vector<tarn::TextLayout> words;

  WordLine() {
    testing::use_private_font_folder();
    cx = tarn::TextContext::create({}, "Inter", "Inter");
    for (int i = 0; i < 200; ++i) {
      tarn::TextMeasureRequest r;
      r.style.font_size = 14;
      r.text = base::Rc<std::string>::make("word" + std::to_string(i));
      words.push_back(std::get<tarn::TextLayout>(
          cx->measure_text(r, tarn::MeasureParams{false, 1.0f, 1, 10000, 0}, nullptr)));
    }
  }

  void push(std::vector<tarn::Instance>& list, bool merged) const {
    float x = 0.0f;
    for (const tarn::TextLayout& w : words) {
      tarn::SelectionPlacement at;
      at.origin = {x, 0.0f};
      at.fill = {0.2f, 0.4f, 0.8f, 1.0f};
      at.corner_unit = 1.0f;
      // The range 0 to 64 reaches past the end of every word, the longest being "word199" with 7
      // bytes, so each is highlighted whole.
      const tarn::TextRef ref{nullptr, w.get()};
      if (merged)
        tarn::push_merged_highlight(list, ref, 0, 64, at);
      else
        tarn::push_highlight_rects(list, ref, 0, 64, at);
      // The next word starts 4 points after this one ends: a word 40 wide at x = 0 puts its
      // neighbour at 44.
      x += w->width + 4.0f;
    }
  }
};

void BM_PlainHighlight(benchmark::State& state) {
  static const WordLine line;
  std::vector<tarn::Instance> list;
  for (auto _ : state) {
    // Clearing keeps the capacity, so later passes reuse the memory, and each pass starts from an
    // empty list.
    list.clear();
    line.push(list, false);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_PlainHighlight)->Unit(benchmark::kMicrosecond);

void BM_MergedHighlight(benchmark::State& state) {
  // Static because the library may call this function several times while it settles on an
  // iteration count; the words are measured only once.
  static const WordLine line;
  std::vector<tarn::Instance> list;
  for (auto _ : state) {
    list.clear();
    line.push(list, true);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_MergedHighlight)->Unit(benchmark::kMicrosecond);

// The autoscroll's frame tick, with the heap allocations it makes (none).
void BM_AutoscrollTick(benchmark::State& state) {
  tarn::AutoscrollRecord record;
  (void)tarn::anchor_autoscroll_event(record.state, record.serial,
                                      tarn::autoscroll_event::Press{std::nullopt, 1, {50, 50}, 0});
  (void)tarn::anchor_autoscroll_event(record.state, record.serial,
                                      tarn::autoscroll_event::Move{{50, 200}, 0});
  double now = 0.0;
  // Counting starts after the press and the move, so their allocations stay out of the figure.
  bench::counted_allocations = {true, 0, 0};
  for (auto _ : state) {
    now += 1.0 / 60.0;
    benchmark::DoNotOptimize(
        tarn::anchor_autoscroll_frame_tick(record.state, record.serial, now, true));
  }
  // The total over all iterations, not per tick. The right side is read before the counter is
  // inserted, so the insertion's own allocation is not included.
  state.counters["allocations"] = static_cast<double>(bench::counted_allocations.allocations);
  bench::counted_allocations.on = false;
}
BENCHMARK(BM_AutoscrollTick)->Unit(benchmark::kNanosecond);

// Each call names the measured benchmark, then its baseline, then the highest ratio allowed. The
// names must match the registered functions. The autoscroll tick has no baseline and shows up only
// through its own counters.
void print_goals(const bench::RatioReporter& reporter) {
  bench::print_cpu_ratio(reporter, "drag_select_to_point vs hit test", "BM_DragSelectToPoint",
                         "BM_HitTestAlone", 1.5);
  bench::print_cpu_ratio(reporter, "copy_text vs slices by hand", "BM_CopyText",
                         "BM_AppendSlicesByHand", 2.0);
  bench::print_cpu_ratio(reporter, "merged vs plain highlight", "BM_MergedHighlight",
                         "BM_PlainHighlight", 2.0);
}

}  // namespace

int main(int argc, char** argv) { return bench::run_and_print_goals(argc, argv, print_goals); }
