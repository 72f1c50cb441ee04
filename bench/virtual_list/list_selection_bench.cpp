// A selection through a 10,000-row virtual list, most of whose rows are not
// built: the snapshot that builds the rows off screen against building the
// same rows with the list's row builder alone, and select-all over the
// list's scope against building its first and last row, which it builds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/ratio_reporter.h"
#include "tarn-text/context.h"
#include "tarn/el/el.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/selection/selection_copy.h"
#include "tarn/runtime/virtual_list/row_selection.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"

namespace {

// Four benchmarks share one window that runs without a display server, built on first use and kept
// until the program ends. Its constructor runs a few frames so that the list has an entry, and
// both the selection code and the bare row builder then work on that same entry. The benchmarks
// form two pairs, a selection operation and the plain row building it is measured against, and
// print_goals reports each pair as a ratio of CPU times. State left in the window carries over
// from one benchmark to the next, so select_all clears the old selection before making a new one.
constexpr std::uint64_t kRows = 10000;

tarn::El list_scene() {
  tarn::El rows = tarn::El{}
                      .key("rows")
                      .column()
                      .virtualize()
                      .growth(tarn::GrowthSpec{})
                      .virtual_rows(
                          kRows,
                          [](std::uint64_t i) {
                            // The fixed height and the zero shrink keep each row at 20 points, so
                            // the 240-point pane shows 12 of the 10,000 rows at a time.
                            return tarn::el::text("Row " + std::to_string(i) + ": text")
                                .selectable()
                                .height(tarn::Dimension::points(20))
                                .flex_shrink(0.0f);
                          },
                          [](std::uint64_t i) { return "row-" + std::to_string(i); }, true);
  // The selection scope encloses the scrolling pane, so the whole list belongs to it, not just the
  // part in view.
  return tarn::El{}.key("root").child(
      tarn::El{}.key("scope").selection_scope().child(tarn::El{}
                                                          .key("pane")
                                                          .column()
                                                          .height(tarn::Dimension::points(240))
                                                          .width(tarn::Dimension::points(300))
                                                          .flex_shrink(0.0f)
                                                          .scroll_vertical()
                                                          .clip()
                                                          .child(std::move(rows))));
}

struct ListWindow {
  int app = 0;
  std::unique_ptr<tarn::Runtime> rt;
  // Its initializer reads app, so app must stay declared above it.
  tarn::testing::ScriptedHooks hooks = tarn::testing::ScriptedHooks::of(app);

  ListWindow() {
    testing::use_private_font_folder();
    rt = std::make_unique<tarn::Runtime>(400, 300, 1, 0,
                                         tarn::TextContext::create({}, "Inter", "Inter"));
    hooks.on_view = list_scene;
    // Marks the view as changed, so the first frame below builds it from list_scene.
    rt->commit.dirty = 1;
    for (int i = 0; i < 4; ++i)
      (void)rt->run_frame(hooks, 0.0, 1.0 / 60.0);
  }
  // The scene has a single virtual list, so the first entry is that list. begin() is dereferenced
  // unchecked, which relies on the constructor's frames having run.
  tarn::ListEntry& entry() { return rt->lists.entries().begin()->second; }
  // Ctrl+A's work: the scope's texts, then its ends moved into the list's
  // first and last rows.
  bool select_all() {
    // Starting from no selection and no owner makes every call repeat the same work, however often
    // the benchmark loops.
    rt->selection = tarn::selection_store::None{};
    rt->selection_tracking.owner_key.reset();
    // The rows the last select-all collected go with its selection.
    tarn::pin_selection_rows(rt->lists, rt->selection);
    const tarn::SelectionNodes nodes = tarn::selection_nodes(tarn::hit_records_of(*rt));
    return tarn::select_all_with_rows(nodes.view, rt->lists, rt->selection,
                                      rt->selection_tracking);
  }
};

ListWindow& list_window() {
  // The benchmark library may call a benchmark function several times while it settles on an
  // iteration count. The static keeps those calls from building the window again, and the callers
  // fetch it before their timed loops.
  static ListWindow window;
  return window;
}

void BM_SnapshotWithRows(benchmark::State& state) {
  ListWindow& w = list_window();
  if (!w.select_all()) {
    state.SkipWithError("select-all selected nothing");
    return;
  }
  const tarn::SelectionNodes nodes = tarn::selection_nodes(tarn::hit_records_of(*w.rt));
  std::size_t pieces = 0;
  for (auto _ : state) {
    const std::optional<tarn::SelectionSnapshot> snapshot =
        tarn::selection_snapshot_with_rows(nodes.view, w.rt->lists, w.rt->selection);
    // A missing snapshot counts as 0 pieces, so it fails the check after the loop.
    pieces = snapshot ? snapshot->items.size() : 0;
    benchmark::DoNotOptimize(snapshot);
  }
  // Each row gives one item, so a snapshot of only the built rows would fall short of 10,000 and
  // is reported as an error instead of a fast time.
  if (pieces != kRows) state.SkipWithError("the snapshot does not hold every row");
  state.counters["rows"] = static_cast<double>(pieces);
}
BENCHMARK(BM_SnapshotWithRows)->Unit(benchmark::kMillisecond);

// The same rows made by the list's row builder, and nothing else.
void BM_BuildRowsAlone(benchmark::State& state) {
  const tarn::RowBuilder& builder = *list_window().entry().row_builder;
  // One iteration builds all 10,000 rows, the same amount as one snapshot, so the two times
  // compare without scaling.
  for (auto _ : state)
    for (std::uint64_t i = 0; i < kRows; ++i)
      benchmark::DoNotOptimize(builder.build(i));
}
BENCHMARK(BM_BuildRowsAlone)->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State& state) {
  ListWindow& w = list_window();
  // The time includes clearing the last selection and collecting the nodes, since select_all does
  // both.
  for (auto _ : state)
    benchmark::DoNotOptimize(w.select_all());
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMicrosecond);

void BM_BuildTwoRows(benchmark::State& state) {
  const tarn::RowBuilder& builder = *list_window().entry().row_builder;
  for (auto _ : state) {
    benchmark::DoNotOptimize(builder.build(0));
    // Indices start at 0, so the last row is 9999.
    benchmark::DoNotOptimize(builder.build(kRows - 1));
  }
}
BENCHMARK(BM_BuildTwoRows)->Unit(benchmark::kMicrosecond);

void print_goals(const bench::RatioReporter& reporter) {
  // The names must match the registered functions. The last argument is the goal: 1.5 means a
  // snapshot may take 15 ms where the builder alone takes 10 ms.
  bench::print_cpu_ratio(reporter, "selection_snapshot_with_rows vs the row builder alone",
                         "BM_SnapshotWithRows", "BM_BuildRowsAlone", 1.5);
  bench::print_cpu_ratio(reporter, "select_all vs building two rows", "BM_SelectAll",
                         "BM_BuildTwoRows", 3.0);
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run_and_print_goals(argc, argv, print_goals);
}
