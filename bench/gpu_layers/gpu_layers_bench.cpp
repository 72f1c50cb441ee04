// Layers and backdrop blur on the GPU renderer (lavapipe, LP_NUM_THREADS as
// the caller sets it), each against the CPU boot painter's picture of the
// same records on the same machine: the history frame with 16 opacity
// layers and 2 steady cache layers, and one 400 x 300 backdrop of width 20
// (the painter's `blur_backdrop`), and 300 glyphs drawn from their outlines
// (the painter's `raster_outline_glyph`). Full frames wait for the GPU. Beside
// them the GPU path's own CPU cost of the layer step for 32 steady scopes,
// against the painter's full frame on one thread. Five repetitions,
// interleaved; ratios of medians. lavapipe is a software device and holds
// no goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/counting_new.h"
#include "bench/cpu_paint.h"
#include "bench/gpu_frame.h"
#include "bench/history_frame.h"
#include "bench/ratio_reporter.h"
#include "platform/gpu/descriptors.h"
#include "tarn-staging/device_poll.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/atlas/mask_cache.h"
#include "tarn-text/context.h"
#include "tarn-text/paint/glyph_record.h"
#include "tarn/render/cpu_boot/painter.h"
#include "tarn/render/renderer.h"
#include "testing/shared_gpu.h"

namespace {

using namespace tarn;

constexpr std::uint32_t kBackdropWidth = 400;
constexpr std::uint32_t kBackdropHeight = 300;

using bench::gpu_frame;
using bench::GpuFrame;

Instance layer_opening(float opacity) {
  Instance opening;
  opening.params.y = static_cast<float>(InstanceKind::Layer);
  opening.fill.w = opacity;
  opening.clip = kUnboundedClip;
  return opening;
}

// The four 16-bit parts a cache layer's composite carries a 64-bit word in.
Vec4 parts(std::uint64_t word) {
  return {static_cast<float>(word & 0xFFFF), static_cast<float>((word >> 16) & 0xFFFF),
          static_cast<float>((word >> 32) & 0xFFFF), static_cast<float>(word >> 48)};
}

// The history frame with `scopes` of its first records each in an opacity
// layer of its own, and, when asked, records 40 to 59 and 60 to 79 in two
// cache layers whose content never changes.
std::vector<Instance> layered_history(std::size_t scopes, bool cached) {
  const std::vector<Instance> base = bench::history_frame(0, false);
  std::vector<Instance> out;
  const Instance closing = scope_end_record();
  for (std::size_t i = 0; i < base.size(); ++i) {
    const bool cache_start = cached && (i == 40 || i == 60);
    if (cache_start) {
      Instance composite = layer_opening(1.0f);
      composite.rect = {0, 0, static_cast<float>(bench::kWidth),
                        static_cast<float>(bench::kHeight)};
      composite.params.w = 1.0f;
      composite.radii = parts(0x1234 + i);
      composite.uv = parts(0xABCD0000ull + i);
      out.push_back(composite);
    }
    if (i < scopes) out.push_back(layer_opening(0.9f));
    out.push_back(base[i]);
    if (i < scopes) out.push_back(closing);
    if (cached && (i == 59 || i == 79)) out.push_back(closing);
  }
  return out;
}

// Stripes under one frosted panel of backdrop width 20.
std::vector<Instance> frosted_panel() {
  std::vector<Instance> out;
  for (int i = 0; i < 25; ++i)
    out.push_back(bench::record(0.0f, {float(i) * 16, 0, 8, float(kBackdropHeight)},
                                {0.9f - 0.03f * i, 0.2f + 0.02f * i, 0.5f, 1.0f}));
  Instance frosted = bench::record(13.0f, {30, 30, 340, 240}, {0, 0, 0, 0.9f}, 12);
  frosted.params.x = 20.0f;
  out.push_back(frosted);
  return out;
}

// 300 glyphs of the built-in face at 15 px, each drawn from its outline
// record, with the text context that holds the records.
struct OutlineText {
  std::unique_ptr<TextContext> cx = TextContext::create({}, "Inter", "Inter");
  std::vector<Instance> records;

  OutlineText() {
    (void)cx->set_text_render_mode(tarn::TextRenderMode::Outline);
    cx->outline_glyphs = true;
    const textlayout::Face& face = cx->fonts.collection.face(0);
    GlyphRunFont font;
    font.data = face.data;
    font.font_id = face.data->id();
    font.size = 15;
    std::vector<GlyphQuad> quads;
    const GlyphDrawCx draw = cx->glyph_draw();
    for (std::uint32_t i = 0; i < 300; ++i) {
      const float x = 8.0f + float(i % 30) * 13.0f;
      const float y = 20.0f + float(i / 30) * 26.0f;
      (void)cx->mask_cache()->fetch(draw, font, {}, 36 + i % 60, glyph_pen(draw, x, y, 15), 1, 0, 0,
                                    quads);
    }
    for (const GlyphQuad& quad : quads)
      records.push_back(paint_glyph_color(quad, {0.1f, 0.1f, 0.2f, 1}, kUnboundedClip, {}));
  }
};

OutlineText& outline_text() {
  static OutlineText* made = new OutlineText;
  return *made;
}

void BM_GpuLayeredHistory(benchmark::State& state) {
  GpuFrame& frame = gpu_frame();
  const gpu::Texture target = frame.target(bench::kWidth, bench::kHeight);
  const std::vector<Instance> records = layered_history(16, true);
  frame.draw(records, target);
  for (auto _ : state)
    frame.draw(records, target);
  state.counters["targets"] =
      benchmark::Counter(static_cast<double>(frame.renderer.layer_target_stats().targets));
}

void BM_CpuLayeredHistory(benchmark::State& state) {
  bench::paint_on_cpu(state, layered_history(16, true), bench::kWidth, bench::kHeight);
}

void BM_GpuBackdrop(benchmark::State& state) {
  GpuFrame& frame = gpu_frame();
  const gpu::Texture target = frame.target(kBackdropWidth, kBackdropHeight);
  const std::vector<Instance> records = frosted_panel();
  frame.draw(records, target);
  for (auto _ : state)
    frame.draw(records, target);
}

void BM_CpuBackdrop(benchmark::State& state) {
  bench::paint_on_cpu(state, frosted_panel(), kBackdropWidth, kBackdropHeight);
}

void BM_GpuOutlineGlyphs(benchmark::State& state) {
  GpuFrame& frame = gpu_frame();
  OutlineText& text = outline_text();
  const gpu::Texture target = frame.target(kBackdropWidth, kBackdropHeight);
  const auto draw = [&] {
    frame.renderer.prepare_frame(frame.gpu.device, frame.gpu.queue, text.cx->atlas, text.records,
                                 kBackdropWidth, kBackdropHeight, true);
    gpu::CommandEncoder encoder = frame.gpu.device.create_command_encoder("frame");
    frame.renderer.encode_frame(encoder,
                                {target.create_view(), target, kBackdropWidth, kBackdropHeight},
                                {bench::kClear.x, bench::kClear.y, bench::kClear.z, 1.0f});
    frame.renderer.finish_frame(frame.gpu.queue, encoder);
    frame.wait();
  };
  draw();
  for (auto _ : state)
    draw();
  state.counters["outline glyphs"] = benchmark::Counter(static_cast<double>(
      std::ranges::count_if(text.records, [](const Instance& r) { return r.radii.w > 0.0f; })));
}

void BM_CpuOutlineGlyphs(benchmark::State& state) {
  OutlineText& text = outline_text();
  bench::paint_on_cpu(state, text.records, kBackdropWidth, kBackdropHeight,
                      text.cx->atlas.outlines.texels());
}

// The layer step of preparation alone, on steady frames of 32 scopes.
void BM_RenderLayersSteady(benchmark::State& state) {
  GpuFrame& frame = gpu_frame();
  const gpu::Texture target = frame.target(bench::kWidth, bench::kHeight);
  const std::vector<Instance> records = layered_history(32, false);
  frame.draw(records, target);
  std::uint64_t allocations = 0;
  std::uint64_t steady = 0;
  for (auto _ : state) {
    bench::counted_allocations.allocations = 0;
    bench::counted_allocations.on = true;
    frame.renderer.render_layers(frame.gpu.device, records, bench::kWidth, bench::kHeight);
    bench::counted_allocations.on = false;
    allocations += bench::counted_allocations.allocations;
    ++steady;
    // What the step staged goes out as a frame's would, and comes back
    // before the next frame as the next frame's poll takes it.
    state.PauseTiming();
    frame.renderer.flush_uploads();
    frame.wait();
    state.ResumeTiming();
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(steady));
}

void BM_TarnFullFrame(benchmark::State& state) {
  bench::paint_on_cpu(state, bench::history_frame(0, false), bench::kWidth, bench::kHeight);
}

BENCHMARK(BM_GpuLayeredHistory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuLayeredHistory)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GpuBackdrop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuBackdrop)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GpuOutlineGlyphs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuOutlineGlyphs)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderLayersSteady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarnFullFrame)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void print_goals(const bench::RatioReporter& r) {
  std::printf(
      "history with 16 opacity and 2 cache layers, GPU / CPU painter (4 threads): %.2f\n",
      r.time_of("BM_GpuLayeredHistory/real_time") / r.time_of("BM_CpuLayeredHistory/4/real_time"));
  std::printf("400 x 300 backdrop of width 20, GPU / CPU painter (4 threads): %.2f\n",
              r.time_of("BM_GpuBackdrop/real_time") / r.time_of("BM_CpuBackdrop/4/real_time"));
  std::printf(
      "300 outline glyphs, GPU / CPU painter (4 threads): %.2f\n",
      r.time_of("BM_GpuOutlineGlyphs/real_time") / r.time_of("BM_CpuOutlineGlyphs/4/real_time"));
  std::printf(
      "render_layers, 32 steady scopes / CPU full frame on one thread: %.4f (goal <= 0.05)\n",
      r.cpu_time_of("BM_RenderLayersSteady") / r.cpu_time_of("BM_TarnFullFrame/1/real_time"));
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run_and_print_goals(argc, argv, print_goals);
}
