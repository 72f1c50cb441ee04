// Shaping and breaking a paragraph set through the text engine against
// plain HarfBuzz hb_shape on the same runs and Pango laying out the same
// paragraphs with the same fonts, the cached second layout, and grouping the
// shaped glyphs by grapheme cluster for the measuring path.
#include <benchmark/benchmark.h>
#include <hb.h>
#include <pango/pangocairo.h>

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

constexpr float kFontSize = 15;
constexpr float kScale = 1.5f;
constexpr float kMaxWidth = 420;  // device pixels

std::unique_ptr<tarn::TextContext> the_context;
std::map<std::pair<uint64_t, uint32_t>, hb_font_t*> plain_fonts;

tarn::TextContext& context() {
  return *the_context;
}

tarn::TextLayout shape(const std::string& text, tarn::CacheMode cache_mode) {
  tarn::ShapeRequest r;
  r.text = text;
  r.style.font_size = kFontSize;
  r.scale = kScale;
  r.max_width = kMaxWidth;
  r.cache_mode = cache_mode;
  return context().shape(r);
}

void BM_EngineShapeAndBreak(benchmark::State& state) {
  for (const std::string& text : bench::sample_paragraphs())
    shape(text, tarn::CacheMode::Bypass);  // fallback fonts loaded once, outside the loop
  for (auto _ : state) {
    for (const std::string& text : bench::sample_paragraphs())
      benchmark::DoNotOptimize(shape(text, tarn::CacheMode::Bypass));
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
    tarn::TextLayout layout = shape(text, tarn::CacheMode::Bypass);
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

// Pango wraps each paragraph at the same width in the same family and pixel
// size, with fontconfig reading the same private font folder. The font map,
// context and layout are made once; the timed loop sets the text and asks
// for the extents and every line, which lays the paragraph out.
void BM_PangoLayout(benchmark::State& state) {
  PangoFontMap* font_map = pango_cairo_font_map_new();
  PangoContext* pango = pango_font_map_create_context(font_map);
  PangoLayout* layout = pango_layout_new(pango);
  PangoFontDescription* font = pango_font_description_from_string("Inter");
  pango_font_description_set_absolute_size(font, kFontSize * kScale * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_width(layout, static_cast<int>(kMaxWidth * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  auto lay_out = [&](const std::string& text) {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    benchmark::DoNotOptimize(logical.width);
    PangoLayoutIter* lines = pango_layout_get_iter(layout);
    do {
      benchmark::DoNotOptimize(pango_layout_iter_get_baseline(lines));
    } while (pango_layout_iter_next_line(lines));
    pango_layout_iter_free(lines);
  };
  for (const std::string& text : bench::sample_paragraphs())
    lay_out(text);  // fonts loaded once, outside the loop
  for (auto _ : state) {
    for (const std::string& text : bench::sample_paragraphs())
      lay_out(text);
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  g_object_unref(pango);
  g_object_unref(font_map);
}
BENCHMARK(BM_PangoLayout);

void BM_CachedSecondLayout(benchmark::State& state) {
  for (const std::string& text : bench::sample_paragraphs())
    shape(text, tarn::CacheMode::UseCaches);
  for (auto _ : state) {
    for (const std::string& text : bench::sample_paragraphs())
      benchmark::DoNotOptimize(shape(text, tarn::CacheMode::UseCaches));
  }
}
BENCHMARK(BM_CachedSecondLayout);

// The measuring path's grouping of already shaped paragraphs.
void BM_ClusterGlyphSets(benchmark::State& state) {
  std::vector<tarn::TextLayout> layouts;
  for (const std::string& text : bench::sample_paragraphs())
    layouts.push_back(shape(text, tarn::CacheMode::Bypass));
  for (auto _ : state) {
    for (size_t i = 0; i < layouts.size(); ++i)
      benchmark::DoNotOptimize(
          tarn::build_cluster_glyph_set(layouts[i], bench::sample_paragraphs()[i]));
  }
}
BENCHMARK(BM_ClusterGlyphSets);

}  // namespace

int main(int argc, char** argv) {
  bench::initialize_with_repetitions(argc, argv);
  testing::use_private_font_folder();
  the_context = tarn::TextContext::create({}, "Inter", "ui-monospace");
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto time_of = [&](const std::string& name) { return reporter.time_of(name); };
  double engine = time_of("BM_EngineShapeAndBreak"), harfbuzz = time_of("BM_HarfBuzzShape");
  double pango = time_of("BM_PangoLayout");
  double cached = time_of("BM_CachedSecondLayout");
  double grouping = time_of("BM_ClusterGlyphSets");
  if (engine > 0 && harfbuzz > 0) {
    std::printf(
        "engine shape+break / plain hb_shape: %.2fx; cached second layout / engine: %.4fx; "
        "cluster grouping / plain hb_shape: %.2fx\n",
        engine / harfbuzz, cached / engine, grouping / harfbuzz);
  }
  if (engine > 0 && pango > 0) std::printf("engine shape+break / Pango: %.2fx\n", engine / pango);
  benchmark::Shutdown();
  for (auto& [key, font] : plain_fonts)
    hb_font_destroy(font);
  the_context.reset();
  return 0;
}
