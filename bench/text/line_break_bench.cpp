// Line break opportunities of the text benchmark's paragraphs through the
// engine against ICU's bare line break iterator on the same texts: the
// engine's share is the scan for dictionary characters (and their
// stand-ins' copy where a text has them) and the per-byte table.
#include <benchmark/benchmark.h>
#include <unicode/ubrk.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/text/sample_paragraphs.h"
#include "platform/textlayout/breaks.h"

namespace {

// The sample paragraphs and one of flags, emoji sequences and a URL.
const std::vector<std::string>& paragraphs() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out = bench::sample_paragraphs();
    out.push_back(
        "Flags 🇯🇵 🇩🇪 and emoji 👨‍👩‍👧 👍🏽 1️⃣ in one line, with "
        "https://example.com/a-b?c=d");
    return out;
  }();
  return texts;
}

void BM_EngineLineBreaks(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& text : paragraphs())
      benchmark::DoNotOptimize(textlayout::line_break_opportunities(text, {}));
  }
}
BENCHMARK(BM_EngineLineBreaks);

void BM_IcuLineBreakIterator(benchmark::State& state) {
  std::vector<std::u16string> texts;
  for (const std::string& text : paragraphs()) {
    std::u16string units(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                  &length, text.data(), static_cast<int32_t>(text.size()), &status);
    units.resize(static_cast<size_t>(length));
    texts.push_back(std::move(units));
  }
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(UBRK_LINE, "@lb=strict", nullptr, 0, &status);
  for (auto _ : state) {
    for (const std::u16string& text : texts) {
      ubrk_setText(it, reinterpret_cast<const UChar*>(text.data()),
                   static_cast<int32_t>(text.size()), &status);
      for (int32_t at = ubrk_first(it); at != UBRK_DONE; at = ubrk_next(it))
        benchmark::DoNotOptimize(ubrk_getRuleStatus(it));
    }
  }
  ubrk_close(it);
}
BENCHMARK(BM_IcuLineBreakIterator);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double engine = reporter.times["BM_EngineLineBreaks"];
  double icu = reporter.times["BM_IcuLineBreakIterator"];
  if (engine > 0 && icu > 0) std::printf("engine line breaks / bare ICU: %.2fx\n", engine / icu);
  benchmark::Shutdown();
  return 0;
}
