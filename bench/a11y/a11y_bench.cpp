// The accessibility update of the history tree, set beside the commit of
// the same tree (bench/commit's peer figure, measured here the same way):
// the first full update, an update after one row's title changed, and an
// unchanged turn, each in nanoseconds a node.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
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
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"

namespace {

using bench::HistoryView;

// Commits the view once before returning, so a benchmark's loop starts from a tree that already
// exists and the cost of the first build stays out of its time.
std::unique_ptr<tarn::Runtime> committed(tarn::AppView& view) {
  testing::use_private_font_folder();
  auto rt = std::make_unique<tarn::Runtime>(1200, 800, 1, 0,
                                            tarn::TextContext::create({}, "Inter", "Inter"));
  rt->commit.budget_ms.reset();
  tarn::HandlerCx cx;
  rt->build_and_commit(view, cx, {});
  return rt;
}

// Called anew for each update, so that the update is given the commit generation of that moment; a
// bundle kept from before a commit would still carry the old number.
tarn::A11yInputs inputs(const tarn::Runtime& rt) {
  return tarn::A11yInputs{rt.tree,   rt.metrics, rt.focus_state.focus, rt.scroll.states, rt.modal,
                          rt.window, "",         rt.commit.generation};
}

void per_node(benchmark::State& state, const tarn::Runtime& rt) {
  state.counters["nodes"] = static_cast<double>(rt.tree.nodes.size());
  // The flags make the rate nodes × iterations / time and then invert it, which leaves the time
  // for one node: an iteration of 2 ms over 1,000 nodes comes out as 2 µs. Time spent paused isn't
  // counted.
  state.counters["ns_per_node"] = benchmark::Counter(
      static_cast<double>(rt.tree.nodes.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Nothing in the view changes between iterations, so this times building and committing a tree the
// runtime already holds.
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
  // Read once, so that the loop doesn't time the clock and no time passes between updates as far
  // as they can tell.
  const auto now = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A fresh state for each iteration; one kept across the loop would make every update after the
    // first a repeat, which is what BM_A11yUnchangedTurn measures.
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
  // Activated and given its first update before the loop, so that the loop times only updates that
  // follow an earlier one.
  std::optional<tarn::A11yState> a11y;
  tarn::A11yState::activate(a11y, "Morvex");
  (void)tarn::a11y_tree_update(*a11y, inputs(*rt), now);
  for (auto _ : state) {
    // The new title and its commit happen off the clock; only the accessibility update that
    // follows them is timed.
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
  // No commit runs inside this loop, so each update gets the same tree and the same generation as
  // the one before.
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
    // The numbers start over after 97 words, and every thirteenth word ends a sentence ("word12.
    // ", "word25. "). The text has no line break, so its lines come from wrapping alone.
    for (int i = 0; text.size() < 10000; ++i)
      text += "word" + std::to_string(i % 97) + (i % 13 == 12 ? ". " : " ");
    // The loop ends at or a little past 10,000 bytes; this cuts the text to exactly that. It is
    // all ASCII, so bytes and characters are the same count.
    text.resize(10000);
    buffer_ = tarn::EditBuffer(std::string_view(text));
  }
  tarn::El view() override {
    // The key is what notes_of looks for, and the font size and width are repeated in
    // BM_ShapeTheLongFieldsText; change them together.
    return tarn::El{}.column().child(tarn::build_text_input_element(buffer_, {0, 13.0f, 400.0f})
                                         .key("notes")
                                         .text_area_field()
                                         .width(tarn::Dimension::points(300)));
  }
  [[nodiscard]] std::string_view text() const { return buffer_.text.view(); }

 private:
  tarn::EditBuffer buffer_;
};

// The reference points into the runtime's own tree, so use it before another commit changes the
// nodes. Without a node of that key there is nothing to measure, and the program aborts.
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
    // An empty result counts as zero runs, so a "runs" counter of 0 shows that the loop timed no
    // real work.
    runs = made ? made->runs.size() : 0;
    benchmark::DoNotOptimize(made);
  }
  state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_A11yRunsOfALongField)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ShapeTheLongFieldsText(benchmark::State& state) {
  LongFieldView view;
  // Only the runtime's text context is used below; the committed tree plays no part in the loop.
  auto rt = committed(view);
  tarn::ShapeRequest request;
  request.text = view.text();
  request.style.font_size = 13.0f;
  request.max_width = 300.0f;
  // The same request is shaped in each iteration, so an answer from a cache would hide the cost
  // being measured.
  request.cache_mode = tarn::CacheMode::Bypass;
  for (auto _ : state) {
    auto layout = rt->texts.text->shape(request);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_ShapeTheLongFieldsText)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A megabyte of numbered lines in a field that a 300-point pane scrolls:
// the refresh that re-windows its pieces after a scroll, against the frame
// that scrolled it.
struct MegabyteField {
  tarn::EditBuffer notes;
};

class MegabyteScene {
 public:
  MegabyteScene() : hooks_(tarn::testing::ScriptedHooks::of(app_)) {
    testing::use_private_font_folder();
    std::string text;
    char line[64];
    // Each line is 35 bytes long, so the loop stops after 29,960 lines, at 1,048,600 bytes.
    for (std::size_t i = 0; text.size() < (1u << 20); ++i) {
      std::snprintf(line, sizeof line, "line %06zu of a megabyte of notes\n", i);
      text += line;
    }
    app_.notes = tarn::EditBuffer(std::string_view(text));
    // The callback keeps `this`, so a scene must stay where it was constructed. It is set before
    // `run_` is made and settled, which needs a view to show.
    hooks_.on_view = [this] {
      return tarn::El{}.column().child(
          tarn::El{}
              .key("pane")
              .column()
              .height(tarn::Dimension::points(300))
              .flex_shrink(0.0f)
              .scroll_vertical()
              .clip()
              .child(tarn::build_text_input_element(app_.notes, {0, 13.0f, 400.0f})
                         .key("notes")
                         .text_area_field()
                         .width(tarn::Dimension::points(400))
                         .flex_shrink(0.0f)));
    };
    run_.emplace(hooks_, tarn::testing::SceneSize{.width = 500, .height = 400});
    (void)run_->settle();
    // Runs after settling, when the tree has its nodes. The pane is kept by node id, since that is
    // how scroll_and_frame looks up its scroll state.
    for (std::uint32_t i = 0; i < rt().tree.nodes.size(); ++i) {
      if (rt().tree.nodes[i].key == "pane") pane_ = rt().tree.nodes[i].node_id;
    }
  }
  tarn::Runtime& rt() { return run_->runtime(); }
  // Scrolls the pane to the next of two places far apart and runs the
  // frame that shows it.
  void scroll_and_frame() {
    tarn::ScrollState& st = rt().scroll.states.state(pane_);
    far_ = !far_;
    // The first call goes to the far place, the next one back to 1,000, and so on. The far place
    // is capped at the end of the scroll range, and the position is set directly, without a wheel
    // event.
    st.y = std::min(far_ ? 500000.0 : 1000.0, st.y_max);
    (void)run_->frame();
  }

 private:
  // The order of these members matters: `app_` must exist before the hooks made over it, and
  // `run_`, made from the hooks, must be destroyed before them.
  MegabyteField app_;
  tarn::testing::ScriptedHooks hooks_;
  std::optional<tarn::testing::SceneRun> run_;
  std::uint64_t pane_ = 0;
  bool far_ = false;
};

// Times the jump together with its frame, the same step that BM_A11yReWindowTheMegabyteField
// leaves out of its own time.
void BM_ScrollTheMegabyteField(benchmark::State& state) {
  MegabyteScene scene;
  for (auto _ : state)
    scene.scroll_and_frame();
}
BENCHMARK(BM_ScrollTheMegabyteField)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_A11yReWindowTheMegabyteField(benchmark::State& state) {
  MegabyteScene scene;
  const auto now = std::chrono::steady_clock::now();
  std::optional<tarn::A11yState> a11y;
  tarn::A11yState::activate(a11y, "Notes");
  (void)tarn::a11y_tree_update(*a11y, inputs(scene.rt()), now);
  // Noted after the first update, so that the build made there isn't counted in "full_builds".
  const std::uint32_t generation = a11y->generation;
  std::size_t sent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene.scroll_and_frame();
    state.ResumeTiming();
    auto update = tarn::a11y_tree_update(*a11y, inputs(scene.rt()), now);
    // Overwritten in each iteration, so the counter reports the last update alone, and 0 if that
    // one gave nothing to send.
    sent = update ? update->nodes.size() : 0;
    benchmark::DoNotOptimize(update);
  }
  state.counters["nodes_sent"] = static_cast<double>(sent);
  // Zero when every update was the refresh rather than a full build.
  state.counters["full_builds"] = static_cast<double>(a11y->generation - generation);
}
BENCHMARK(BM_A11yReWindowTheMegabyteField)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
