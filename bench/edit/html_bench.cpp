// A rich field's HTML beside its peers: parsing a pasted 1 MiB fragment
// (aim: within half of libxml2's htmlReadMemory of it), and exporting a
// buffer of 10,000 paragraphs (aim: within three times escaping its text
// once).
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <string>

#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/html_parse.h"
#include "tarn-edit/html_serialize.h"
#include "tarn-edit/html_text.h"

namespace {

// Paragraphs with bold, a link and a list between them, 1 MiB long.
const std::string& pasted_fragment() {
  // Built once, on the first call, and shared by both parsers; that call comes before the timed
  // loops.
  static const std::string fragment = [] {
    std::string f;
    // Stops at the first entry that reaches 1 MiB, so the fragment runs over by less than one
    // entry. It has no html or body tags around it.
    for (int i = 0; f.size() < 1024 * 1024; ++i) {
      const std::string n = std::to_string(i);
      f += "<p>Game " + n + " with <b>bold</b> and <a href=\"https://example.org/" + n +
           "\">a link</a> &amp; <i>more</i></p><ul><li>one " + n + "</li><li>two</li></ul>\n";
    }
    return f;
  }();
  return fragment;
}

void BM_ParsePastedHtml(benchmark::State& state) {
  const std::string& fragment = pasted_fragment();
  for (auto _ : state)
    benchmark::DoNotOptimize(tarn::parse_pasted_html(fragment));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fragment.size()));
}
BENCHMARK(BM_ParsePastedHtml)->Unit(benchmark::kMillisecond);

void BM_LibxmlReadsTheFragment(benchmark::State& state) {
  const std::string& fragment = pasted_fragment();
  for (auto _ : state) {
    htmlDocPtr doc =
        htmlReadMemory(fragment.data(), static_cast<int>(fragment.size()), nullptr, "utf-8",
                       HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    // Freed within the timing, just as our parser's result is destroyed in each round.
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fragment.size()));
}
BENCHMARK(BM_LibxmlReadsTheFragment)->Unit(benchmark::kMillisecond);

// 10,000 paragraphs, every tenth a bullet item, each with a bold word.
const tarn::EditBuffer& ten_thousand_paragraphs() {
  static const tarn::EditBuffer buffer = [] {
    std::string text;
    std::vector<tarn::EditSpan> styles;
    std::vector<tarn::BlockStyle> blocks;
    for (int i = 0; i < 10000; ++i) {
      // The newline goes between paragraphs, not after the last, so the text has as many lines as
      // `blocks` has entries.
      if (i > 0) text += '\n';
      // Taken after the newline, so that the bold span starts on the paragraph's own first byte.
      const std::uint64_t start = text.size();
      text += "Paragraph " + std::to_string(i) + " of the notes, with a <sign> & more";
      // Nine bytes is the word "Paragraph", and offsets count from the start of the whole text.
      // Paragraph 0 is 46 bytes long, so after its newline paragraph 1 starts at 47 and is bold
      // from 47 to 56.
      styles.push_back({tarn::StyleKind::Bold, {}, start, start + 9});
      // Items 0, 10, 20 and so on are bullets, 1,000 in all, and no two of them are neighbours.
      blocks.push_back({i % 10 == 0 ? tarn::BlockKind::BulletItem : tarn::BlockKind::PlainBlock, 0});
    }
    return tarn::EditBuffer::from_rich(text, std::move(styles), std::move(blocks));
  }();
  return buffer;
}

void BM_SerializeTenThousandParagraphs(benchmark::State& state) {
  const tarn::EditBuffer& buffer = ten_thousand_paragraphs();
  for (auto _ : state)
    benchmark::DoNotOptimize(tarn::serialize_html(buffer, 0, buffer.text.view().size()));
}
BENCHMARK(BM_SerializeTenThousandParagraphs)->Unit(benchmark::kMillisecond);

// The floor for the export: the same text with its `<sign>` and `&` escaped, but no styles or
// blocks to write.
void BM_EscapeTheirText(benchmark::State& state) {
  const tarn::EditBuffer& buffer = ten_thousand_paragraphs();
  for (auto _ : state) {
    // A new string each round, so its growth is timed and no round starts with the previous
    // output.
    std::string out;
    tarn::escape_html_text(buffer.text.view(), out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_EscapeTheirText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
