// The GPU renderer on lavapipe, 1200 x 800 offscreen, on the history-shaped
// frame, against the CPU boot painter on the same machine. Full frames
// (preparation, encoding, submission and the wait for the GPU, with
// LP_NUM_THREADS=4) against the painter's pool of four; and the GPU path's
// own CPU cost (preparation, encoding and submission on the calling thread,
// the wait outside the timing) with every record changed, nothing changed
// and one card recoloured, against the painter's pool of one's CPU time.
// The rows time a window's steady frames, drawn with the pinned kinds once
// their thread has handed them over. Five repetitions, interleaved; ratios
// of medians. lavapipe is a software device: its full frames are expected
// 10 to 16 times slower than the CPU painter's, and hold no goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/counting_new.h"
#include "bench/cpu_paint.h"
#include "bench/gpu_frame.h"
#include "bench/history_frame.h"
#include "bench/ratio_reporter.h"
#include "platform/gpu/descriptors.h"
#include "tarn-staging/device_poll.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn/render/cpu_boot/painter.h"
#include "tarn/render/renderer.h"
#include "testing/shared_gpu.h"

namespace {

using namespace tarn;
using bench::kHeight;
using bench::kWidth;

// The window's target, made once, and the frames drawn into it settled
// before the first row.
const gpu::Texture& window_target() {
  static const gpu::Texture* made = [] {
    auto* target = new gpu::Texture(bench::gpu_frame().target(kWidth, kHeight));
    bench::gpu_frame().settle(*target);
    return target;
  }();
  return *made;
}

void BM_GpuFullFrame(benchmark::State& state) {
  bench::GpuFrame& frame = bench::gpu_frame();
  const gpu::Texture& target = window_target();
  const std::vector<Instance> records = bench::history_frame(0, false);
  for (auto _ : state) {
    frame.submit(records, target);
    frame.wait();
  }
}

enum class Change : std::int64_t { Every = 0, Nothing = 1, OneCard = 2 };

// Two frames that differ as the change says, drawn in turn.
std::vector<Instance> changed(const std::vector<Instance>& base, Change change, bool odd) {
  std::vector<Instance> out = base;
  if (!odd) return out;
  if (change == Change::Every) {
    for (Instance& r : out)
      r.rect.x += 1;
  } else if (change == Change::OneCard) {
    // The fourth row's card, the fourth record as wide as a card.
    int cards = 0;
    for (Instance& r : out)
      if (r.rect.z == 1168.0f && ++cards == 4) r.fill.x *= 0.5f;
  }
  return out;
}

void BM_GpuPrepareEncode(benchmark::State& state) {
  bench::GpuFrame& frame = bench::gpu_frame();
  const gpu::Texture& target = window_target();
  const auto change = static_cast<Change>(state.range(0));
  const std::vector<Instance> base = bench::history_frame(0, false);
  const std::vector<Instance> frames[2] = {changed(base, change, false),
                                           changed(base, change, true)};
  frame.submit(frames[0], target);
  frame.wait();
  bool odd = false;
  std::uint64_t allocations = 0;
  std::uint64_t steady = 0;
  for (auto _ : state) {
    odd = !odd;
    bench::counted_allocations.allocations = 0;
    bench::counted_allocations.on = true;
    frame.submit(frames[change == Change::Nothing ? 0 : odd], target);
    bench::counted_allocations.on = false;
    allocations += bench::counted_allocations.allocations;
    ++steady;
    state.PauseTiming();
    frame.wait();
    state.ResumeTiming();
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(steady));
}

// The history frame with its first 32 records each in a layer scope of
// opacity 0.9, so that every one draws through a target of its own.
std::vector<Instance> layered_history() {
  const std::vector<Instance> base = bench::history_frame(0, false);
  std::vector<Instance> out;
  Instance opening;
  opening.params.y = static_cast<float>(InstanceKind::Layer);
  opening.fill.w = 0.9f;
  opening.clip = kUnboundedClip;
  const Instance closing = scope_end_record();
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (i < 32) out.push_back(opening);
    out.push_back(base[i]);
    if (i < 32) out.push_back(closing);
  }
  return out;
}

// Steady frames of 32 layers: the layer plan keeps every target, and the
// path's CPU side allocates nothing.
void BM_GpuLayersSteady(benchmark::State& state) {
  bench::GpuFrame& frame = bench::gpu_frame();
  const gpu::Texture& target = window_target();
  const std::vector<Instance> records = layered_history();
  frame.submit(records, target);
  frame.wait();
  std::uint64_t allocations = 0;
  std::uint64_t steady = 0;
  for (auto _ : state) {
    bench::counted_allocations.allocations = 0;
    bench::counted_allocations.on = true;
    frame.submit(records, target);
    bench::counted_allocations.on = false;
    allocations += bench::counted_allocations.allocations;
    ++steady;
    state.PauseTiming();
    frame.wait();
    state.ResumeTiming();
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(steady));
  state.counters["targets"] =
      benchmark::Counter(static_cast<double>(frame.renderer.layer_target_stats().targets));
}

void BM_TarnFullFrame(benchmark::State& state) {
  bench::paint_on_cpu(state, bench::history_frame(0, false), kWidth, kHeight);
}

BENCHMARK(BM_GpuFullFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
// These rows time a few dozen microseconds of CPU a frame and wait for
// the GPU outside the timing, so Google Benchmark's half second of timed
// CPU would take tens of thousands of frames, each waiting for lavapipe:
// hours a run. A fixed count of frames measures the same.
constexpr benchmark::IterationCount kPausedWaitFrames = 40;
BENCHMARK(BM_GpuPrepareEncode)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(kPausedWaitFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpuLayersSteady)->Iterations(kPausedWaitFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarnFullFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void print_ratios(const bench::RatioReporter& reporter) {
  const double cpu_four = reporter.time_of("BM_TarnFullFrame/4/real_time");
  const double cpu_one = reporter.cpu_time_of("BM_TarnFullFrame/1/real_time");
  std::printf(
      "GPU full frame on lavapipe / CPU painter's pool of four (wall): %.1f (expected "
      "10 to 16 on a software device, no goal)\n",
      reporter.time_of("BM_GpuFullFrame/real_time") / cpu_four);
  // The fixed count of frames is part of these rows' names.
  const std::string fixed_frames = "/iterations:" + std::to_string(kPausedWaitFrames);
  const char* names[] = {"every record changed", "nothing changed", "one card recoloured"};
  const double goals[] = {0.1, 0.05, 0.05};
  for (int i = 0; i < 3; ++i) {
    const std::string name = "BM_GpuPrepareEncode/" + std::to_string(i) + fixed_frames;
    std::printf("GPU path's CPU time, %s / CPU painter's pool of one: %.3f (goal <= %.2f)\n",
                names[i], reporter.cpu_time_of(name) / cpu_one, goals[i]);
  }
  std::printf(
      "GPU path's CPU time, 32 steady layers / CPU painter's pool of one: %.3f (goal <= 0.05 "
      "for the layer step within it)\n",
      reporter.cpu_time_of("BM_GpuLayersSteady" + fixed_frames) / cpu_one);
}

}  // namespace

int main(int argc, char** argv) {
  // lavapipe's threads for the full frames; the shared device keeps a value
  // set before it is made.
  setenv("LP_NUM_THREADS", "4", 1);
  return bench::run_and_print_goals(argc, argv, print_ratios);
}
