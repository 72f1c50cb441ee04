// One character typed into line 5,000 of a 10,000-line field: the buffer's
// edit with its undo step, the display text, and the field's relayout
// against the list of the text before it. No outside engine does this
// work; the peer is a fresh layout of the same text, which the edit must
// stay well under.
#include <benchmark/benchmark.h>

#include "bench/text/long_log.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-text/context.h"

namespace {

using tarn::EditBuffer;
using tarn::MeasuredText;
using tarn::MeasureParams;
using tarn::TextMeasureRequest;

constexpr MeasureParams kParams{true, 1, 1, 1200, 0};

void BM_TypeIntoLine5000(benchmark::State& state) {
  auto cx = bench::text_context();
  EditBuffer buffer(bench::long_log());
  buffer.set_caret(buffer.line_range(bench::kLogLines / 2).second);
  MeasuredText previous =
      cx->measure_text(bench::paragraph_request(buffer.display_text().text), kParams, nullptr);
  const auto relayout = [&] {
    cx->paragraphs.cache.clear();
    tarn::end_paragraph_commit(cx->paragraphs);
    previous =
        cx->measure_text(bench::paragraph_request(buffer.display_text().text), kParams, &previous);
  };
  for (auto _ : state) {
    buffer.insert_typed("x");
    relayout();
    // Each press types into the line as it was, not into a line that
    // grows by a character a press.
    state.PauseTiming();
    const std::uint64_t caret = buffer.head;
    buffer.replace_range(caret - 1, caret, "", tarn::StepKind::Delete);
    relayout();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TypeIntoLine5000)->Unit(benchmark::kMicrosecond);

void BM_FreshLayout(benchmark::State& state) {
  auto cx = bench::text_context();
  const TextMeasureRequest r = bench::paragraph_request(bench::long_log());
  for (auto _ : state) {
    cx->paragraphs.cache.clear();
    tarn::end_paragraph_commit(cx->paragraphs);
    benchmark::DoNotOptimize(cx->measure_text(r, kParams, nullptr));
  }
}
BENCHMARK(BM_FreshLayout)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
