// Shaping and breaking a paragraph set through the text engine against
// plain HarfBuzz hb_shape on the same runs, the cached second layout, and
// grouping the shaped glyphs by grapheme cluster for the measuring path.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/text/sample_paragraphs.h"
#include "tarn-text/context.h"
#include "tarn-text/layout/shaped_text.h"
#include "testing/font_folder.h"

namespace {

std::unique_ptr<tarn::TextContext> the_context;
std::map<std::pair<uint64_t, uint32_t>, hb_font_t*> plain_fonts;

tarn::TextContext& context() {
  return *the_context;
}

tarn::TextLayout shape(const std::string& text, uint8_t cache_mode) {
  tarn::ShapeRequest r;
  r.text = text;
  r.style.font_size = 15;
  r.scale = 1.5f;
  r.max_width = 420.0f;
  r.cache_mode = cache_mode;
  return context().shape(r);
}

void BM_EngineShapeAndBreak(benchmark::State& state) {
  for (const std::string& text : bench::sample_paragraphs())
    shape(text, 1);  // fallback fonts loaded once, outside the loop
  for (auto _ : state) {
    for (const std::string& text : bench::sample_paragraphs())
      benchmark::DoNotOptimize(shape(text, 1));
  }
}
BENCHMARK(BM_EngineShapeAndBreak);

// The runs the engine shaped, as plain hb_shape inputs.
struct PlainRun {
  std::string text;
  uint32_t start, length;
  hb_font_t* font;
  hb_direction_t direction;
};

std::vector<PlainRun> plain_runs() {
  std::vector<PlainRun> runs;
  for (const std::string& text : bench::sample_paragraphs()) {
    tarn::TextLayout layout = shape(text, 1);
    for (const textlayout::Run& run : layout->runs) {
      const textlayout::FontRecord& record = layout->fonts[run.font];
      hb_font_t*& font = plain_fonts[{record.font_id, record.face_index}];
      if (font == nullptr) {
        std::span<const uint8_t> bytes = record.data->bytes();
        hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<unsigned>(bytes.size()),
                                         HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        hb_face_t* face = hb_face_create(blob, record.face_index);
        font = hb_font_create(face);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
      }
      runs.push_back({layout->text, run.text.start, run.text.size(), font,
                      run.rtl() ? HB_DIRECTION_RTL : HB_DIRECTION_LTR});
    }
  }
  return runs;
}

void BM_HarfBuzzShape(benchmark::State& state) {
  std::vector<PlainRun> runs = plain_runs();
  hb_buffer_t* buffer = hb_buffer_create();
  for (auto _ : state) {
    for (const PlainRun& run : runs) {
      hb_buffer_clear_contents(buffer);
      hb_buffer_add_utf8(buffer, run.text.data(), static_cast<int>(run.text.size()), run.start,
                         static_cast<int>(run.length));
      hb_buffer_set_direction(buffer, run.direction);
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(run.font, buffer, nullptr, 0);
      benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
    }
  }
  hb_buffer_destroy(buffer);
}
BENCHMARK(BM_HarfBuzzShape);

void BM_CachedSecondLayout(benchmark::State& state) {
  for (const std::string& text : bench::sample_paragraphs())
    shape(text, 0);
  for (auto _ : state) {
    for (const std::string& text : bench::sample_paragraphs())
      benchmark::DoNotOptimize(shape(text, 0));
  }
}
BENCHMARK(BM_CachedSecondLayout);

// The measuring path's grouping of already shaped paragraphs.
void BM_ClusterGlyphSets(benchmark::State& state) {
  std::vector<tarn::TextLayout> layouts;
  for (const std::string& text : bench::sample_paragraphs())
    layouts.push_back(shape(text, 1));
  for (auto _ : state) {
    for (size_t i = 0; i < layouts.size(); ++i)
      benchmark::DoNotOptimize(
          tarn::build_cluster_glyph_set(layouts[i], bench::sample_paragraphs()[i]));
  }
}
BENCHMARK(BM_ClusterGlyphSets);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  testing::use_private_font_folder();
  the_context = tarn::TextContext::create({}, "Inter", "ui-monospace");
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double engine = reporter.times["BM_EngineShapeAndBreak"],
         harfbuzz = reporter.times["BM_HarfBuzzShape"];
  double cached = reporter.times["BM_CachedSecondLayout"];
  double grouping = reporter.times["BM_ClusterGlyphSets"];
  if (engine > 0 && harfbuzz > 0) {
    std::printf(
        "engine shape+break / plain hb_shape: %.2fx; cached second layout / engine: %.4fx; "
        "cluster grouping / plain hb_shape: %.2fx\n",
        engine / harfbuzz, cached / engine, grouping / harfbuzz);
  }
  benchmark::Shutdown();
  for (auto& [key, font] : plain_fonts)
    hb_font_destroy(font);
  the_context.reset();
  return 0;
}
