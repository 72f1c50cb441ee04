// The paint emitters over the rows of the history-shaped tree
// (../shared/bench/history-tree.md), where its layout puts them at device
// scale 1.25: each of the 909 rows draws its card (background, border, a
// shadow; every fifth row hovered), a status icon from the glyph atlas and
// two labels (the game's title and its score line) through content paint,
// cold (a fresh text context rasterises the icon and the glyphs) and with
// the icon slot or the glyph runs cached. The whole paint pass runs over the
// committed tree: first with no lists of a last frame, steady (keep copies
// every subtree), after row 454's title changed (keep copies all but that
// row) and steady with keep switched off; each pass case prints its nodes
// per ms and the heap allocations and bytes of one pass. No outside engine
// emits these records: read the Instances and nodes per ms beside
// bench_layout's full layout of the same tree, which this program runs too
// as the scale.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/counting_new.h"
#include "bench/history_tree.h"
#include "bench/layout_tree.h"
#include "tarn-text/context.h"
#include "tarn-text/icon/records.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/build/primitives/decorations.h"
#include "tarn/runtime/paint/build/primitives/icon.h"
#include "tarn/runtime/paint/content/content.h"
#include "tarn/runtime/runtime.h"
#include "testing/font_folder.h"

namespace {

constexpr float kDeviceScale = 1.25f;

const tarn::icon::IconSource kStatus{
    "status",
    R"(<circle cx="8" cy="8" r="6"/><rect x="7" y="4" width="2" height="5" fill="#fff"/>)", 16};

// The rows' boxes in device pixels, as the layout places them.
const std::vector<tarn::Vec4>& row_rects() {
  static const std::vector<tarn::Vec4> rects = [] {
    bench::BenchTree tree;
    tree.layout();
    bench::check(tree);
    std::vector<tarn::Vec4> out;
    for (const std::array<float, 4>& b : tree.row_boxes())
      out.push_back(
          {b[0] * kDeviceScale, b[1] * kDeviceScale, b[2] * kDeviceScale, b[3] * kDeviceScale});
    return out;
  }();
  return rects;
}

struct RowPaint {
  tarn::Shadow shadow{0, 2, 6, 0, {0, 0, 0, 0.18f}, false};
  tarn::StateLayer hover{{1, 1, 1, 0.08f}, 1};
};

std::size_t paint_rows(tarn::DisplayList& list, tarn::PaintCycleState& cycle) {
  static const RowPaint p;
  const std::vector<tarn::Vec4>& rects = row_rects();
  for (std::size_t row = 0; row < rects.size(); ++row) {
    tarn::NodeDecoration n;
    n.box = tarn::PaintBox{rects[row], {8, 8, 8, 8}, {0, 0, 1500, 1000}, {}};
    n.device_scale = kDeviceScale;
    n.background = tarn::Color{0.12f, 0.13f, 0.15f, 1};
    n.border.width = 1;
    n.border.color = tarn::Color{1, 1, 1, 0.1f};
    n.shadows = {&p.shadow, 1};
    if (row % 5 == 0) n.state_layers = {&p.hover, 1};
    cycle.node_first_instance = list.instances.size();
    tarn::paint_decorations(list, cycle, n);
  }
  return list.instances.size();
}

std::size_t paint_icons(tarn::TextContext& text, tarn::IconPaintState& state,
                        tarn::DisplayList& list) {
  const std::vector<tarn::Vec4>& rects = row_rects();
  for (std::size_t row = 0; row < rects.size(); ++row) {
    const tarn::Vec4& r = rects[row];
    tarn::IconDraw d;
    d.icon = &kStatus;
    d.pixel_size = 20;
    d.exact_size = 20;
    d.placement.x = r.x + 12;
    d.placement.y = r.y + 22;
    d.placement.size = 20;
    d.placement.tint = tarn::Color{0.3f, 0.8f, 0.4f, 1};
    d.node_key = row;
    tarn::push_icon(text, state, list, false, d, {});
  }
  return list.instances.size();
}

// Two text nodes per row, shaped at the device scale, with the content
// paint context the walk would hand each.
struct LabelScene {
  std::unique_ptr<tarn::Runtime> rt;
  std::vector<tarn::ContentPaintCx> cxs;
};

void add_label(LabelScene& scene, std::string text, float size, float x, float y) {
  tarn::TextSpec spec;
  spec.text = std::move(text);
  spec.style.size = size;
  spec.color = tarn::Color{0.9f, 0.9f, 0.92f, 1};
  tarn::ShapeRequest request;
  request.text = spec.text;
  request.style.font_size = size;
  request.scale = kDeviceScale;
  request.no_wrap = true;
  tarn::RetainedNode node;
  node.node_id = scene.rt->tree.nodes.size() + 1;
  node.measured_text = scene.rt->texts.text->shape(request);
  node.text = base::Rc<tarn::TextSpec>::make(std::move(spec));
  scene.rt->tree.nodes.push_back(std::move(node));
  tarn::ContentPaintCx cx;
  cx.box_min = {x, y};
  cx.box_max = {x + 400, y + size * 1.5f * kDeviceScale};
  cx.content_min = cx.box_min;
  cx.content_max = cx.box_max;
  scene.cxs.push_back(cx);
}

LabelScene label_scene() {
  LabelScene scene;
  scene.rt = std::make_unique<tarn::Runtime>(1500, 1000, kDeviceScale, 0,
                                             tarn::TextContext::create({}, "Inter", "Inter"));
  const std::vector<tarn::Vec4>& rects = row_rects();
  for (std::size_t row = 0; row < rects.size(); ++row) {
    const tarn::Vec4& r = rects[row];
    add_label(scene, "Ranked Solo - game " + std::to_string(row + 1), 14, r.x + 44, r.y + 8);
    add_label(scene,
              std::to_string(row % 17) + "/" + std::to_string(row % 7) + "/" +
                  std::to_string(row % 11) + "  31:04  Victory",
              12, r.x + 44, r.y + 30);
  }
  return scene;
}

std::size_t paint_labels(LabelScene& scene) {
  tarn::Runtime& rt = *scene.rt;
  rt.paint.content.glyph_runs.begin_pass();
  std::uint64_t draw_items = 0;
  for (std::uint32_t node = 0; node < rt.tree.nodes.size(); ++node)
    tarn::paint_content(paint_records(rt), node, scene.cxs[node], {}, {}, draw_items);
  return rt.paint.display_list.instances.size();
}

void per_ms(benchmark::State& state, std::size_t instances) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(instances));
  state.counters["instances_per_ms"] = benchmark::Counter(
      static_cast<double>(instances) * static_cast<double>(state.iterations()) / 1000.0,
      benchmark::Counter::kIsRate);
}

void BM_PaintRowCards(benchmark::State& state) {
  row_rects();
  tarn::DisplayList list;
  tarn::PaintCycleState cycle;
  std::size_t instances = 0;
  for (auto _ : state) {
    list.instances.clear();
    instances = paint_rows(list, cycle);
    benchmark::DoNotOptimize(list.instances.data());
  }
  per_ms(state, instances);
}

void BM_PaintRowIconsCold(benchmark::State& state) {
  row_rects();
  std::size_t instances = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<tarn::TextContext> text = tarn::TextContext::empty();
    tarn::IconPaintState icons;
    tarn::DisplayList list;
    state.ResumeTiming();
    instances = paint_icons(*text, icons, list);
    benchmark::DoNotOptimize(list.instances.data());
  }
  per_ms(state, instances);
}

void BM_PaintRowIconsCached(benchmark::State& state) {
  std::unique_ptr<tarn::TextContext> text = tarn::TextContext::empty();
  tarn::IconPaintState icons;
  tarn::DisplayList list;
  paint_icons(*text, icons, list);
  std::size_t instances = 0;
  for (auto _ : state) {
    list.instances.clear();
    instances = paint_icons(*text, icons, list);
    benchmark::DoNotOptimize(list.instances.data());
  }
  per_ms(state, instances);
}

// The labels with every glyph rasterised and every run emitted afresh.
void BM_PaintRowLabelsCold(benchmark::State& state) {
  row_rects();
  std::size_t instances = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LabelScene scene = label_scene();
    state.ResumeTiming();
    instances = paint_labels(scene);
    benchmark::DoNotOptimize(scene.rt->paint.display_list.instances.data());
    state.PauseTiming();
    scene = {};
    state.ResumeTiming();
  }
  per_ms(state, instances);
}

// The labels again: each paragraph's run is copied from the last frame.
void BM_PaintRowLabelsCached(benchmark::State& state) {
  LabelScene scene = label_scene();
  paint_labels(scene);
  std::size_t instances = 0;
  for (auto _ : state) {
    scene.rt->paint.display_list.instances.clear();
    instances = paint_labels(scene);
    benchmark::DoNotOptimize(scene.rt->paint.display_list.instances.data());
  }
  if (scene.rt->paint.content.glyph_runs.hits() == 0) state.SkipWithError("no run was copied");
  per_ms(state, instances);
}

// The history tree committed into a runtime whose scene has recorded and
// settled its frames, as the paint pass finds it after layout. Its rows come
// out of memos, so that a commit after one title changed rebuilds that row
// alone, as in an application that memoises its list.
struct CommittedHistory {
  bench::MemoHistoryView view;
  std::unique_ptr<tarn::Runtime> rt;

  CommittedHistory() {
    testing::use_private_font_folder();
    rt = std::make_unique<tarn::Runtime>(1200, 800, 1.25f, 0,
                                         tarn::TextContext::create({}, "Inter", "Inter"));
    commit();
  }

  void commit() {
    tarn::HandlerCx cx;
    rt->build_and_commit(view, cx, {});
    for (int step = 0; step < 2; ++step) {
      rt->motion.clock += 1.0;
      rt->motion.scene.advance_time(rt->motion.clock);
      (void)rt->motion.scene.step();
    }
  }
};

// Paint passes with what they cost beside their time: the heap allocations
// the replaced operator new counts while a pass runs, and the nodes keep
// copied from the last frame instead of painting them.
struct PassCost {
  std::uint64_t allocations = 0;
  std::uint64_t bytes = 0;
  std::uint64_t kept_nodes = 0;

  void paint(tarn::Runtime& rt) {
    const bench::AllocationCount before = bench::counted_allocations;
    bench::counted_allocations.on = true;
    tarn::paint_frame(rt);
    bench::counted_allocations.on = false;
    allocations += bench::counted_allocations.allocations - before.allocations;
    bytes += bench::counted_allocations.bytes - before.bytes;
    kept_nodes += rt.paint.pass.keep.kept_nodes;
    benchmark::DoNotOptimize(rt.paint.display_list.instances.data());
  }

  void report(benchmark::State& state, const tarn::Runtime& rt) const {
    const auto nodes = static_cast<double>(rt.tree.nodes.size());
    const auto per_pass = [](std::uint64_t v) {
      return benchmark::Counter(static_cast<double>(v), benchmark::Counter::kAvgIterations);
    };
    state.counters["nodes_per_ms"] = benchmark::Counter(
        nodes * static_cast<double>(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
    state.counters["instances"] = static_cast<double>(rt.paint.display_list.instances.size());
    state.counters["allocs"] = per_pass(allocations);
    state.counters["bytes"] = per_pass(bytes);
    state.counters["kept_nodes"] = per_pass(kept_nodes);
  }
};

// A pass with no list of the last frame to reuse: every list grows anew.
void BM_PaintPassFirst(benchmark::State& state) {
  CommittedHistory history;
  tarn::Runtime& rt = *history.rt;
  PassCost cost;
  for (auto _ : state) {
    state.PauseTiming();
    rt.paint.display_list = {};
    rt.paint.last_display_list = {};
    state.ResumeTiming();
    cost.paint(rt);
  }
  cost.report(state, rt);
}

// Passes without change: keep copies every subtree and the generations
// trade their storage.
void BM_PaintPassSteady(benchmark::State& state) {
  CommittedHistory history;
  tarn::Runtime& rt = *history.rt;
  tarn::paint_frame(rt);
  PassCost cost;
  for (auto _ : state)
    cost.paint(rt);
  if (cost.kept_nodes == 0) state.SkipWithError("keep copied nothing");
  cost.report(state, rt);
}

// The pass after the changed row's title was committed again: only that
// row is painted anew, the rest is copied.
void BM_PaintPassOneLeafChanged(benchmark::State& state) {
  CommittedHistory history;
  tarn::Runtime& rt = *history.rt;
  tarn::paint_frame(rt);
  PassCost cost;
  for (auto _ : state) {
    state.PauseTiming();
    history.view.change_title();
    history.commit();
    state.ResumeTiming();
    cost.paint(rt);
  }
  if (cost.kept_nodes == 0) state.SkipWithError("keep copied nothing");
  cost.report(state, rt);
}

// Steady passes with keep switched off, as TARN_PAINT_KEEP=0 runs them:
// every node is painted every frame.
void BM_PaintPassKeepOff(benchmark::State& state) {
  CommittedHistory history;
  tarn::Runtime& rt = *history.rt;
  rt.paint.keep_on = false;
  tarn::paint_frame(rt);
  PassCost cost;
  for (auto _ : state)
    cost.paint(rt);
  if (cost.kept_nodes != 0) state.SkipWithError("keep copied with keep off");
  cost.report(state, rt);
}

// bench_layout's full layout of the same tree, the scale of the figures
// above.
void BM_FullLayout(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<bench::BenchTree>();
    state.ResumeTiming();
    tree->layout();
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_PaintRowCards);
BENCHMARK(BM_PaintRowIconsCold);
BENCHMARK(BM_PaintRowIconsCached);
BENCHMARK(BM_PaintRowLabelsCold);
BENCHMARK(BM_PaintRowLabelsCached);
BENCHMARK(BM_PaintPassFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPassSteady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPassOneLeafChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPassKeepOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullLayout);

}  // namespace

BENCHMARK_MAIN();
