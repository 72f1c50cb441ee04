// The accessibility update of the history tree, set beside the commit of
// the same tree (bench/commit's peer figure, measured here the same way):
// the first full update, an update after one row's title changed, and an
// unchanged turn, each in nanoseconds a node.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "bench/history_tree.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-text/context.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_text_runs.h"
#include "tarn/runtime/a11y/a11y_update.h"
#include "tarn/runtime/app_view.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/runtime/runtime.h"
#include "testing/font_folder.h"

namespace {

using bench::HistoryView;

std::unique_ptr<tarn::Runtime> committed(tarn::AppView& view) {
  testing::use_private_font_folder();
  auto rt = std::make_unique<tarn::Runtime>(1200, 800, 1, 0,
                                            tarn::TextContext::create({}, "Inter", "Inter"));
  rt->commit.budget_ms.reset();
  tarn::HandlerCx cx;
  rt->build_and_commit(view, cx, {});
  return rt;
}

tarn::A11yInputs inputs(const tarn::Runtime& rt) {
  return tarn::A11yInputs{rt.tree,   rt.metrics, rt.focus_state.focus, rt.scroll.states, rt.modal,
                          rt.window, "",         rt.commit.generation};
}

void per_node(benchmark::State& state, const tarn::Runtime& rt) {
  state.counters["nodes"] = static_cast<double>(rt.tree.nodes.size());
  state.counters["ns_per_node"] = benchmark::Counter(
      static_cast<double>(rt.tree.nodes.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CommitHistorySteady(benchmark::State& state) {
  HistoryView view;
  auto rt = committed(view);
  for (auto _ : state) {
    tarn::HandlerCx cx;
    rt->build_and_commit(view, cx, {});
  }
  per_node(state, *rt);
}
BENCHMARK(BM_CommitHistorySteady)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_A11yFirstUpdate(benchmark::State& state) {
  HistoryView view;
  auto rt = committed(view);
  const auto now = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::optional<tarn::A11yState> a11y;
    tarn::A11yState::activate(a11y, "Morvex");
    auto update = tarn::a11y_tree_update(*a11y, inputs(*rt), now);
    benchmark::DoNotOptimize(update);
  }
  per_node(state, *rt);
}
BENCHMARK(BM_A11yFirstUpdate)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_A11yOneTitleChanged(benchmark::State& state) {
  HistoryView view;
  auto rt = committed(view);
  const auto now = std::chrono::steady_clock::now();
  std::optional<tarn::A11yState> a11y;
  tarn::A11yState::activate(a11y, "Morvex");
  (void)tarn::a11y_tree_update(*a11y, inputs(*rt), now);
  for (auto _ : state) {
    state.PauseTiming();
    view.change_title();
    tarn::HandlerCx cx;
    rt->build_and_commit(view, cx, {});
    state.ResumeTiming();
    auto update = tarn::a11y_tree_update(*a11y, inputs(*rt), now);
    benchmark::DoNotOptimize(update);
  }
  per_node(state, *rt);
}
BENCHMARK(BM_A11yOneTitleChanged)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_A11yUnchangedTurn(benchmark::State& state) {
  HistoryView view;
  auto rt = committed(view);
  const auto now = std::chrono::steady_clock::now();
  std::optional<tarn::A11yState> a11y;
  tarn::A11yState::activate(a11y, "Morvex");
  (void)tarn::a11y_tree_update(*a11y, inputs(*rt), now);
  for (auto _ : state) {
    auto update = tarn::a11y_tree_update(*a11y, inputs(*rt), now);
    benchmark::DoNotOptimize(update);
  }
  per_node(state, *rt);
}
BENCHMARK(BM_A11yUnchangedTurn)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

// A text area of 10,000 characters wrapped at 300 points.
class LongFieldView final : public tarn::AppView {
 public:
  LongFieldView() {
    std::string text;
    for (int i = 0; text.size() < 10000; ++i)
      text += "word" + std::to_string(i % 97) + (i % 13 == 12 ? ". " : " ");
    text.resize(10000);
    buffer_ = tarn::EditBuffer(std::string_view(text));
  }
  tarn::El view() override {
    return tarn::El{}.column().child(tarn::build_text_input_element(buffer_, {0, 13.0f, 400.0f})
                                         .key("notes")
                                         .text_area_field()
                                         .width(tarn::Dimension::points(300)));
  }
  [[nodiscard]] std::string_view text() const { return buffer_.text.view(); }

 private:
  tarn::EditBuffer buffer_;
};

const tarn::RetainedNode& notes_of(const tarn::Runtime& rt) {
  for (const tarn::RetainedNode& n : rt.tree.nodes) {
    if (n.key == "notes") return n;
  }
  std::abort();
}

// The text runs of the wrapped field, against its own shaping below.
void BM_A11yRunsOfALongField(benchmark::State& state) {
  LongFieldView view;
  auto rt = committed(view);
  const tarn::RetainedNode& notes = notes_of(*rt);
  std::size_t runs = 0;
  for (auto _ : state) {
    auto made = tarn::element_text_runs(notes, 1.0f, nullptr);
    runs = made ? made->runs.size() : 0;
    benchmark::DoNotOptimize(made);
  }
  state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_A11yRunsOfALongField)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ShapeTheLongFieldsText(benchmark::State& state) {
  LongFieldView view;
  auto rt = committed(view);
  tarn::ShapeRequest request;
  request.text = view.text();
  request.style.font_size = 13.0f;
  request.max_width = 300.0f;
  request.cache_mode = tarn::CacheMode::Bypass;
  for (auto _ : state) {
    auto layout = rt->texts.text->shape(request);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_ShapeTheLongFieldsText)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
