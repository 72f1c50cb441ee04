// Measuring a 10,000-line log as a paragraph list: the first pass with cold
// caches, and the measure after a one-line edit in the middle that reuses
// the previous list. The peer is the same edited text measured without a
// previous list, which keys the whole text again.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "tarn-text/context.h"
#include "testing/font_folder.h"

namespace {

using tarn::MeasuredText;
using tarn::MeasureParams;
using tarn::TextContext;
using tarn::TextMeasureRequest;

constexpr size_t kLines = 10000;
constexpr MeasureParams kParams{true, 1, 1, 1200, 0};

std::string log_text(size_t changed) {
  std::string text;
  for (size_t i = 0; i < kLines; ++i) {
    if (i > 0) text += '\n';
    text += fmt::format("{:05} [info] worker {} finished job {} in {} ms", i, i % 7, i * 31 % 1000,
                        i % 97);
    if (i == changed) text += " (edited)";
  }
  return text;
}

TextMeasureRequest request(std::string text) {
  TextMeasureRequest r;
  r.style.font_size = 14;
  r.text = base::Rc<std::string>::make(std::move(text));
  r.paragraph_mode = true;
  return r;
}

std::unique_ptr<TextContext> context() {
  testing::use_private_font_folder();
  return TextContext::create({}, "Inter", "Inter");
}

void BM_FirstPass(benchmark::State& state) {
  auto cx = context();
  TextMeasureRequest r = request(log_text(SIZE_MAX));
  for (auto _ : state) {
    cx->clear_layout_caches();
    benchmark::DoNotOptimize(cx->measure_text(r, kParams, nullptr));
  }
}
BENCHMARK(BM_FirstPass)->Unit(benchmark::kMicrosecond);

// Typing into line 5000: each iteration measures the edited text against
// the list of the text before it.
void BM_AfterOneLineEdit(benchmark::State& state) {
  auto cx = context();
  TextMeasureRequest before = request(log_text(SIZE_MAX));
  MeasuredText previous = cx->measure_text(before, kParams, nullptr);
  TextMeasureRequest after = request(log_text(kLines / 2));
  for (auto _ : state) {
    cx->paragraphs.cache.clear();
    tarn::end_paragraph_commit(cx->paragraphs);
    benchmark::DoNotOptimize(cx->measure_text(after, kParams, &previous));
  }
}
BENCHMARK(BM_AfterOneLineEdit)->Unit(benchmark::kMicrosecond);

void BM_AfterOneLineEditWithoutReuse(benchmark::State& state) {
  auto cx = context();
  TextMeasureRequest after = request(log_text(kLines / 2));
  for (auto _ : state) {
    cx->paragraphs.cache.clear();
    tarn::end_paragraph_commit(cx->paragraphs);
    benchmark::DoNotOptimize(cx->measure_text(after, kParams, nullptr));
  }
}
BENCHMARK(BM_AfterOneLineEditWithoutReuse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
