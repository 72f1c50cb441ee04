// Line break opportunities of the text benchmark's paragraphs through the
// engine (ICU's line break iterator) against libunibreak on the same texts.
#include <benchmark/benchmark.h>
#include <linebreak.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/textlayout/breaks.h"

namespace {

const std::vector<std::string>& paragraphs() {
  static const std::vector<std::string> texts = {
      "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs, then "
      "sphinx of black quartz, judge my vow; how vexingly quick daft zebras jump!",
      "مرحبا بالعالم، هذه فقرة قصيرة باللغة العربية لاختبار التشكيل وكسر الأسطر في المحرك",
      "שלום עולם, זוהי פסקה קצרה בעברית כדי לבדוק את העיצוב ואת שבירת השורות",
      "नमस्ते दुनिया, यह पाठ इंजन की जाँच के लिए हिंदी में एक छोटा अनुच्छेद है",
      "สวัสดีชาวโลก นี่คือย่อหน้าสั้นๆ ภาษาไทยสำหรับทดสอบการจัดรูปแบบข้อความ",
      "日本語のテキストを使って、行の折り返しと文字の配置を確かめるための短い段落です。",
  };
  return texts;
}

void BM_IcuLineBreaks(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& text : paragraphs())
      benchmark::DoNotOptimize(textlayout::line_break_opportunities(text, {}));
  }
}
BENCHMARK(BM_IcuLineBreaks);

void BM_LibunibreakLineBreaks(benchmark::State& state) {
  init_linebreak();
  std::vector<char> out;
  for (auto _ : state) {
    for (const std::string& text : paragraphs()) {
      out.resize(text.size());
      set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(text.data()), text.size(), nullptr,
                          out.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
}
BENCHMARK(BM_LibunibreakLineBreaks);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double icu = reporter.times["BM_IcuLineBreaks"];
  double unibreak = reporter.times["BM_LibunibreakLineBreaks"];
  if (icu > 0 && unibreak > 0) std::printf("ICU line breaks / libunibreak: %.2fx\n", icu / unibreak);
  benchmark::Shutdown();
  return 0;
}
