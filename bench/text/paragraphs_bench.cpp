// Measuring a 10,000-line log as a paragraph list: the first pass with cold
// caches, and the measure after a one-line edit in the middle that reuses
// the previous list. The peer is the same edited text measured without a
// previous list, which keys the whole text again.
#include <benchmark/benchmark.h>

#include "bench/text/long_log.h"
#include "tarn-text/context.h"

namespace {

using tarn::MeasuredText;
using tarn::MeasureParams;
using tarn::TextMeasureRequest;

constexpr MeasureParams kParams{true, 1, 1, 1200, 0};

void BM_FirstPass(benchmark::State& state) {
  auto cx = bench::text_context();
  TextMeasureRequest r = bench::paragraph_request(bench::long_log(SIZE_MAX));
  for (auto _ : state) {
    cx->clear_layout_caches();
    benchmark::DoNotOptimize(cx->measure_text(r, kParams, nullptr));
  }
}
BENCHMARK(BM_FirstPass)->Unit(benchmark::kMicrosecond);

// Typing into line 5000: each iteration measures the edited text against
// the list of the text before it.
void BM_AfterOneLineEdit(benchmark::State& state) {
  auto cx = bench::text_context();
  TextMeasureRequest before = bench::paragraph_request(bench::long_log(SIZE_MAX));
  MeasuredText previous = cx->measure_text(before, kParams, nullptr);
  TextMeasureRequest after = bench::paragraph_request(bench::long_log(bench::kLogLines / 2));
  for (auto _ : state) {
    cx->paragraphs.cache.clear();
    tarn::end_paragraph_commit(cx->paragraphs);
    benchmark::DoNotOptimize(cx->measure_text(after, kParams, &previous));
  }
}
BENCHMARK(BM_AfterOneLineEdit)->Unit(benchmark::kMicrosecond);

void BM_AfterOneLineEditWithoutReuse(benchmark::State& state) {
  auto cx = bench::text_context();
  TextMeasureRequest after = bench::paragraph_request(bench::long_log(bench::kLogLines / 2));
  for (auto _ : state) {
    cx->paragraphs.cache.clear();
    tarn::end_paragraph_commit(cx->paragraphs);
    benchmark::DoNotOptimize(cx->measure_text(after, kParams, nullptr));
  }
}
BENCHMARK(BM_AfterOneLineEditWithoutReuse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
