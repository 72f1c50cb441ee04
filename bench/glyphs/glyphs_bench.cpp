// Glyph masks: making the masks of a sentence in render modes 0 and 4
// through the mask cache against FreeType loading and rendering the same
// glyphs unhinted; then the cost per glyph of a mask-table hit (`fetch`),
// with the start-up counters on and after the first frame, and of a
// per-layout cache hit (`prepare_layout`).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "tarn-core/trace.h"
#include "tarn-text/atlas/glyph_cache.h"
#include "tarn-text/context.h"
#include "tarn-text/outline/freetype.h"
#include "testing/font_folder.h"

namespace {

constexpr float kAll = std::numeric_limits<float>::infinity();
constexpr const char* kSentence =
    "Sphinx of black quartz, judge my vow; the quick brown fox jumps over the lazy dog 0123456789";

std::unique_ptr<tarn::TextContext> context(tarn::TextRenderMode mode) {
  auto cx = tarn::TextContext::create({}, "Inter", "");
  cx->set_text_render_mode(mode);
  return cx;
}

tarn::TextLayout sentence(tarn::TextContext& cx) {
  tarn::ShapeRequest request;
  request.text = kSentence;
  request.style.font_size = 15;
  return cx.shape(request);
}

size_t glyph_count(const tarn::TextLayout& layout) {
  return layout->glyphs.size();
}

// Every iteration makes every mask again: the mask table is emptied, and
// the atlas is made anew, outside the timing, only once its first page is
// full.
void BM_MakeMasks(benchmark::State& state) {
  testing::use_private_font_folder();
  auto cx = context(static_cast<tarn::TextRenderMode>(state.range(0)));
  const tarn::TextLayout layout = sentence(*cx);
  std::vector<tarn::GlyphQuad> quads;
  for (auto _ : state) {
    cx->atlas.masks.clear();
    if (cx->atlas.page_count() > 1) {
      state.PauseTiming();
      cx->atlas = tarn::GlyphAtlas{};
      state.ResumeTiming();
    }
    quads.clear();
    tarn::emit_glyph_run(*cx, *layout, 0, 20, 1, false, -kAll, kAll, quads);
    benchmark::DoNotOptimize(quads.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * glyph_count(layout)));
}
BENCHMARK(BM_MakeMasks)->Arg(0)->Arg(4);

void BM_FreeTypeRender(benchmark::State& state) {
  testing::use_private_font_folder();
  auto cx = context(tarn::TextRenderMode::Outline);
  const tarn::TextLayout layout = sentence(*cx);
  const auto& record = layout->fonts.front();
  FT_Face raw = nullptr;
  const auto bytes = record.data->bytes();
  if (FT_New_Memory_Face(tarn::freetype::thread_library(), bytes.data(),
                         static_cast<FT_Long>(bytes.size()), record.face_index, &raw) != 0) {
    state.SkipWithError("FreeType refused the face");
    return;
  }
  tarn::freetype::Face face(raw);
  FT_Set_Char_Size(raw, 0, 15 * 64, 72, 72);
  for (auto _ : state) {
    for (const auto& glyph : layout->glyphs) {
      FT_Load_Glyph(raw, glyph.id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      FT_Render_Glyph(raw->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(raw->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * glyph_count(layout)));
}
BENCHMARK(BM_FreeTypeRender);

void BM_FetchHit(benchmark::State& state) {
  testing::use_private_font_folder();
  auto cx = context(tarn::TextRenderMode::Outline);
  const tarn::TextLayout layout = sentence(*cx);
  std::vector<tarn::GlyphQuad> quads;
  tarn::emit_glyph_run(*cx, *layout, 0, 20, 1, false, -kAll, kAll, quads);
  for (auto _ : state) {
    quads.clear();
    tarn::emit_glyph_run(*cx, *layout, 0, 20, 1, false, -kAll, kAll, quads);
    benchmark::DoNotOptimize(quads.data());
  }
  state.counters["ns_per_glyph"] =
      benchmark::Counter(static_cast<double>(state.iterations() * glyph_count(layout)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FetchHit);

// The same once a window has shown its first frame, when the start-up
// counters stop and a hit takes no start time.
void BM_FetchHitAfterFirstFrame(benchmark::State& state) {
  tarn::first_frame_presented.store(1);
  BM_FetchHit(state);
  tarn::first_frame_presented.store(0);
}
BENCHMARK(BM_FetchHitAfterFirstFrame);

void BM_PrepareLayoutHit(benchmark::State& state) {
  testing::use_private_font_folder();
  auto cx = context(tarn::TextRenderMode::Outline);
  const tarn::TextLayout layout = sentence(*cx);
  std::vector<tarn::GlyphQuad> quads;
  cx->prepare_layout_glyphs(layout, 0, 20, 1, false, {.top = -kAll, .bottom = kAll}, quads);
  for (auto _ : state) {
    quads.clear();
    cx->prepare_layout_glyphs(layout, 0, 20, 1, false, {.top = -kAll, .bottom = kAll}, quads);
    benchmark::DoNotOptimize(quads.data());
  }
  state.counters["ns_per_glyph"] =
      benchmark::Counter(static_cast<double>(state.iterations() * glyph_count(layout)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrepareLayoutHit);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double freetype = reporter.times["BM_FreeTypeRender"];
  for (const char* mode : {"BM_MakeMasks/0", "BM_MakeMasks/4"}) {
    const double ours = reporter.times[mode];
    if (ours > 0 && freetype > 0)
      std::printf("%s / FreeType render: %.2fx\n", mode, ours / freetype);
  }
  benchmark::Shutdown();
  return 0;
}
