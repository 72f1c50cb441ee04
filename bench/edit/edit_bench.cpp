// One character typed into line 5,000 of a 10,000-line field: the buffer's
// edit with its undo step, the display text, and the field's relayout
// against the list of the text before it. No outside engine does this
// work; the peer is a fresh layout of the same text, which the edit must
// stay well under.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "tarn-edit/edit_buffer.h"
#include "tarn-text/context.h"
#include "testing/font_folder.h"

namespace {

using tarn::EditBuffer;
using tarn::MeasuredText;
using tarn::MeasureParams;
using tarn::TextContext;
using tarn::TextMeasureRequest;

constexpr size_t kLines = 10000;
constexpr MeasureParams kParams{true, 1, 1, 1200, 0};

std::string field_text() {
  std::string text;
  for (size_t i = 0; i < kLines; ++i) {
    if (i > 0) text += '\n';
    text += fmt::format("{:05} [info] worker {} finished job {} in {} ms", i, i % 7, i * 31 % 1000,
                        i % 97);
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

void BM_TypeIntoLine5000(benchmark::State& state) {
  auto cx = context();
  EditBuffer buffer(field_text());
  buffer.set_caret(buffer.line_range(kLines / 2).second);
  MeasuredText previous = cx->measure_text(request(buffer.display_text().text), kParams, nullptr);
  for (auto _ : state) {
    buffer.insert_typed("x");
    cx->paragraphs.cache.clear();
    tarn::end_paragraph_commit(cx->paragraphs);
    previous = cx->measure_text(request(buffer.display_text().text), kParams, &previous);
  }
}
BENCHMARK(BM_TypeIntoLine5000)->Unit(benchmark::kMicrosecond);

void BM_FreshLayout(benchmark::State& state) {
  auto cx = context();
  const TextMeasureRequest r = request(field_text());
  for (auto _ : state) {
    cx->paragraphs.cache.clear();
    tarn::end_paragraph_commit(cx->paragraphs);
    benchmark::DoNotOptimize(cx->measure_text(r, kParams, nullptr));
  }
}
BENCHMARK(BM_FreshLayout)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
