// A GPU-first window's frames on Xvfb and lavapipe, beside what the CPU
// does for the same window: the history-shaped 1200 × 800 frame drawn
// whole, from the acquire to the present's return (against the whole
// frame's copy into the window) and to the GPU's fence (against the CPU
// painter's whole frame plus its copy); a row's text recoloured, drawn as
// a damage frame, alone or past a steady cache layer (against the copy of
// a label's box); the damage classification of one changed record in the
// history list (against a memcmp of the two lists); and the runs its
// loop-only frame redraws from, scanned or kept.
// A separate program from bench_window: the window must be GPU-first from
// its creation, which the environment decides once per process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/history_frame.h"
#include "bench/history_tree.h"
#include "bench/ratio_reporter.h"
#include "bench/window/history_hooks.h"
#include "platform/wsys/sdl.h"
#include "tarn/render/cpu_boot/first_frame_masks.h"
#include "tarn/render/damaged/span_cache.h"
#include "tarn/render/cpu_boot/painter.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/native/cpu_frame.h"
#include "tarn/window/run_on_runtime.h"
#include "testing/xvfb.h"

namespace {

// The open history window, GPU-first, with its first frame drawn.
struct GpuBenchWindow {
  std::unique_ptr<wsys::EventLoop> loop;
  bench::HistoryApp app;
  std::unique_ptr<tarn::AppHost> host;
  tarn::GpuWindow* gpu = nullptr;
  tarn::SurfaceStats stats;

  ~GpuBenchWindow() {
    if (!host) return;
    const auto id = host->window_id();
    host.reset();
    if (id) loop->destroy_window(*id);
  }

  // The history frame's records.
  std::span<const tarn::Instance> records() {
    return host->hooks().runtime()->paint.display_list.instances;
  }
  tarn::GpuFrameInput input() {
    tarn::GpuFrameInput made;
    tarn::run_on_runtime(host->hooks(), [&](tarn::Runtime& rt, tarn::AppHooks&) {
      made = tarn::gpu_frame_input(rt, {});
    });
    return made;
  }
  bool wait_gpu() {
    return static_cast<bool>(
        gpu->context->device.poll(gpu::PollMode::Wait, std::chrono::seconds(10)));
  }
};

std::unique_ptr<GpuBenchWindow> open_gpu_window(benchmark::State& state) {
  auto window = std::make_unique<GpuBenchWindow>();
  auto loop = wsys::make_sdl_loop();
  if (!loop) {
    state.SkipWithError(loop.error().c_str());
    return nullptr;
  }
  window->loop = std::move(*loop);
  tarn::WindowSpec spec;
  spec.title = "bench gpu history";
  spec.size = {1200.0f, 800.0f};
  window->host =
      tarn::open_window(std::move(spec), bench::history_hooks(window->app), window->loop->proxy(), 0);
  window->host->resume(*window->loop);
  window->gpu = window->host->gpu_window();
  if (window->gpu == nullptr || window->records().empty()) {
    state.SkipWithError("the window has no GPU frame (is lavapipe installed?)");
    return nullptr;
  }
  return window;
}

// The main thread's part of a frame, as the window's host frame runs it:
// the acquire, the frame's damage, the drawing, the submission and the
// present.
std::optional<tarn::AcquireFailure> draw_and_present(GpuBenchWindow& w,
                                                     const tarn::GpuFrameInput& input) {
  tarn::AcquireResult acquired = tarn::acquire_window_texture(*w.gpu, w.stats, w.loop->now());
  if (const auto* failure = std::get_if<tarn::AcquireFailure>(&acquired)) return *failure;
  tarn::WindowFrame frame =
      tarn::begin_window_frame(*w.gpu, input, std::get<gpu::Texture>(std::move(acquired)));
  tarn::draw_frame(*w.gpu, input, frame);
  if (!tarn::submit_and_present(*w.gpu, std::move(frame))) return tarn::AcquireFailure::Unusable;
  return std::nullopt;
}

// One whole frame: the damage of the frame before is forgotten.
std::optional<tarn::AcquireFailure> draw_whole(GpuBenchWindow& w) {
  w.gpu->damage.has_previous = false;
  return draw_and_present(w, w.input());
}

void BM_GpuPresent(benchmark::State& state) {
  auto w = open_gpu_window(state);
  if (!w) return;
  for (auto _ : state) {
    if (draw_whole(*w)) state.SkipWithError("no texture");
    state.PauseTiming();
    (void)w->wait_gpu();
    state.ResumeTiming();
  }
}

void BM_GpuFrameToFence(benchmark::State& state) {
  auto w = open_gpu_window(state);
  if (!w) return;
  for (auto _ : state) {
    if (draw_whole(*w) || !w->wait_gpu()) state.SkipWithError("no frame");
  }
}

// A still box in a cache layer of its own, far from the rows.
void add_steady_cache_layer(std::vector<tarn::Instance>& frame) {
  tarn::Instance opening;
  opening.params = {0, 8, 0, 1};
  opening.fill = {0, 0, 0, 1};
  opening.radii = {7, 0, 0, 0};
  opening.uv = {7, 1, 0, 0};
  opening.clip = tarn::kUnboundedClip;
  tarn::Instance box;
  box.rect = {1000, 640, 120, 80};
  box.fill = {0.3f, 0.6f, 0.4f, 1};
  box.params = {0, 0, 0, 1};
  box.clip = tarn::kUnboundedClip;
  tarn::Instance scope_end;
  scope_end.params = {0, 9, 0, 0};
  scope_end.clip = tarn::kUnboundedClip;
  frame.insert(frame.end(), {opening, box, scope_end});
}

// One record in the middle of the history list (a row's text) recoloured
// every frame, drawn through the kept last frame and presented; with 1,
// past a steady cache layer at the list's end.
void BM_GpuLabelDamageFrame(benchmark::State& state) {
  auto w = open_gpu_window(state);
  if (!w) return;
  std::vector<tarn::Instance> frame(w->records().begin(), w->records().end());
  const std::size_t middle = frame.size() / 2;
  if (state.range(0) == 1) add_steady_cache_layer(frame);
  tarn::Instance* label = &frame[middle];
  tarn::GpuFrameInput input = w->input();
  input.instances = frame;
  (void)draw_whole(*w);
  std::uint64_t damaged = 0;
  for (auto _ : state) {
    label->fill.x = label->fill.x > 0.5f ? 0.25f : 0.75f;
    if (draw_and_present(*w, input))
      state.SkipWithError("no texture");
    if (w->gpu->frame_note.empty()) ++damaged;
    state.PauseTiming();
    (void)w->wait_gpu();
    state.ResumeTiming();
  }
  state.counters["damage_frames"] =
      benchmark::Counter(static_cast<double>(damaged), benchmark::Counter::kAvgIterations);
}

// The CPU side of the same window: the painter's whole frame and its copy.
struct CpuPeer {
  std::unique_ptr<wsys::CpuBitmap> bitmap;
  tarn::CpuBootRenderer renderer{tarn::painter_count(std::thread::hardware_concurrency())};
};

std::unique_ptr<CpuPeer> cpu_peer(GpuBenchWindow& w, benchmark::State& state) {
  auto peer = std::make_unique<CpuPeer>();
  auto made = w.loop->create_cpu_bitmap(*w.host->window_id(), {1200, 800});
  if (!made) {
    state.SkipWithError("no frame buffer");
    return nullptr;
  }
  peer->bitmap = std::move(*made);
  return peer;
}

void BM_CpuPaintAndCopy(benchmark::State& state) {
  auto w = open_gpu_window(state);
  if (!w) return;
  std::unique_ptr<CpuPeer> peer = cpu_peer(*w, state);
  if (!peer) return;
  wsys::CpuBitmap& bitmap = *peer->bitmap;
  const tarn::FrameTarget target{bitmap.pixels(), bitmap.length(), bitmap.pitch(), 1200, 800};
  for (auto _ : state) {
    tarn::run_on_runtime(w->host->hooks(), [&](tarn::Runtime& rt, tarn::AppHooks&) {
      const tarn::Color clear = rt.window_clear_color();
      peer->renderer.forget_pixels();
      tarn::fill_first_frame_masks(rt.texts.text->atlas, peer->renderer.pool);
      const tarn::CpuPaintInput input =
          tarn::build_paint_input(rt.paint.display_list.instances, {}, rt.texts.text->atlas, 1200,
                                  800, {clear.r, clear.g, clear.b, clear.a});
      if (!tarn::paint_cpu_frame(peer->renderer, input, target)) state.SkipWithError("declined");
    });
    (void)tarn::copy_cpu_frame_to_window(bitmap, {1200, 800}, nullptr);
  }
}

// The copy of the whole frame (1) or of a 200 × 40 label's box (0).
void BM_CpuCopy(benchmark::State& state) {
  auto w = open_gpu_window(state);
  if (!w) return;
  std::unique_ptr<CpuPeer> peer = cpu_peer(*w, state);
  if (!peer) return;
  const tarn::PixelBounds label{100, 100, 300, 140};
  const std::span<const tarn::PixelBounds> damage(&label, 1);
  const bool whole = state.range(0) == 1;
  for (auto _ : state) {
    const tarn::CpuCopy copy =
        tarn::copy_cpu_frame_to_window(*peer->bitmap, {1200, 800}, whole ? nullptr : &damage);
    if (copy.outcome != tarn::CopyOutcome::Copied) state.SkipWithError("the copy failed");
  }
}

// The renderer benches' history frame (644 records: the header, twelve
// rows of boxes, shadows, portraits, stats and glyph quads) with one
// record recoloured every other frame.
void BM_ClassifyOneChange(benchmark::State& state) {
  std::vector<tarn::Instance> frame = bench::history_frame(0, false);
  tarn::window_damage::DamageState damage;
  const std::array<float, 4> clear{0, 0, 0, 1};
  (void)tarn::window_damage::classify_damage(damage, frame, bench::kWidth, bench::kHeight, clear,
                                             1, true, false);
  tarn::Instance& changed = frame[frame.size() / 2];
  for (auto _ : state) {
    changed.fill.x = changed.fill.x > 0.5f ? 0.25f : 0.75f;
    benchmark::DoNotOptimize(tarn::window_damage::classify_damage(
        damage, frame, bench::kWidth, bench::kHeight, clear, 1, true, false));
  }
  state.counters["records"] = static_cast<double>(frame.size());
}

// The runs a loop-only frame of one changed record redraws from, in the
// same history frame: the list scanned every frame (0), or the runs kept
// from the frame before (1).
void BM_LoopOnlyRuns(benchmark::State& state) {
  const std::vector<tarn::Instance> frame = bench::history_frame(0, false);
  const std::vector<std::uint32_t> changed = {static_cast<std::uint32_t>(frame.size() / 2)};
  tarn::SpanCache cache;
  std::uint64_t list = 1;
  for (auto _ : state) {
    if (state.range(0) == 0) ++list;
    benchmark::DoNotOptimize(
        tarn::display_runs(cache, list, frame, changed, bench::kWidth, bench::kHeight));
  }
  state.counters["hits"] =
      benchmark::Counter(static_cast<double>(cache.hits), benchmark::Counter::kAvgIterations);
}

void BM_MemcmpLists(benchmark::State& state) {
  const std::vector<tarn::Instance> before = bench::history_frame(0, false);
  std::vector<tarn::Instance> after = before;
  tarn::Instance& changed = after[after.size() / 2];
  for (auto _ : state) {
    changed.fill.x = changed.fill.x > 0.5f ? 0.25f : 0.75f;
    benchmark::DoNotOptimize(
        std::memcmp(before.data(), after.data(), before.size() * sizeof(tarn::Instance)));
  }
}

}  // namespace

BENCHMARK(BM_GpuPresent)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpuFrameToFence)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpuLabelDamageFrame)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuPaintAndCopy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuCopy)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassifyOneChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcmpLists)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopOnlyRuns)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  auto server = testing::Xvfb::start();
  if (!server) {
    std::fprintf(stderr, "bench_window_gpu: %s\n", server.error().c_str());
    return 1;
  }
  setenv("DISPLAY", (*server)->display().c_str(), 1);
  setenv("TARN_CPU_FIRST", "0", 1);
  setenv("TARN_GPU_ADAPTER", "llvmpipe", 1);
  bench::RatioReporter reporter;
  bench::run_repeated(argc, argv, reporter);
  const auto ratio_line = [&](const char* text, const char* mine, const char* peer) {
    const double ratio = reporter.time_of(mine) / reporter.time_of(peer);
    if (std::isfinite(ratio) && ratio > 0) std::printf(text, ratio);
  };
  ratio_line("GPU present, acquire to present / CPU whole copy: %.2fx (at most 2x)\n",
             "BM_GpuPresent/real_time", "BM_CpuCopy/1/real_time");
  ratio_line("GPU frame to fence / CPU paint and copy: %.2fx (at most 20x)\n",
             "BM_GpuFrameToFence/real_time", "BM_CpuPaintAndCopy/real_time");
  ratio_line("GPU label damage frame / CPU label copy: %.2fx (at most 3x)\n",
             "BM_GpuLabelDamageFrame/0/real_time", "BM_CpuCopy/0/real_time");
  ratio_line("GPU label damage frame past a cache layer / CPU label copy: %.2fx (at most 3x)\n",
             "BM_GpuLabelDamageFrame/1/real_time", "BM_CpuCopy/0/real_time");
  ratio_line("classify one changed record / memcmp of the lists: %.2fx (at most 2x)\n",
             "BM_ClassifyOneChange", "BM_MemcmpLists");
  return 0;
}
