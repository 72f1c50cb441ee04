// Decoding a clip and converting every picture to NV12, against Debian's
// ffmpeg doing the same on one thread (`-threads 1 -pix_fmt nv12 -f null`,
// its `-benchmark` user time): the CPU time per frame of each, and their
// ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "tarn-media/media_source.h"
#include "testing/command_run.h"
#include "testing/temp_folder.h"

namespace {

constexpr int kFrames = 300;

const std::filesystem::path& fixture() {
  static const testing::TempFolder folder;
  static const std::filesystem::path clip = [] {
    const std::filesystem::path out = folder / "1080p.mp4";
    const testing::CommandRun run = testing::run_command(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=10 -c:v libx264 "
        "-preset veryfast -pix_fmt yuv420p '" +
        out.string() + "' 2>&1");
    if (run.code != 0) std::fprintf(stderr, "fixture: %s\n", run.out.c_str());
    return out;
  }();
  return clip;
}

void DecodeAndConvert(benchmark::State& state) {
  int frames = 0;
  for (auto _ : state) {
    base::Result<tarn::ReaderTracks> tracks =
        tarn::open_source_reader({"mp4", fixture()}, false, false, nullptr);
    if (!tracks) {
      state.SkipWithError(tracks.error().c_str());
      return;
    }
    for (;;) {
      base::Result<tarn::ReaderSample> sample = tarn::read_sample(*tracks->reader);
      if (!sample || sample->end_of_stream) break;
      if (auto* frame = std::get_if<tarn::DecodedFrame>(&sample->content)) {
        base::Result<tarn::Nv12Frame> nv12 =
            tarn::copy_nv12_frame(*tracks->reader, **frame, *tracks->video);
        benchmark::DoNotOptimize(nv12);
        ++frames;
      }
    }
  }
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(DecodeAndConvert)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

// ffmpeg's own user time for the same work, from its -benchmark line.
double ffmpeg_user_seconds() {
  const testing::CommandRun run =
      testing::run_command("ffmpeg -nostdin -benchmark -threads 1 -i '" + fixture().string() +
                           "' -pix_fmt nv12 -f null - 2>&1 | grep -o 'utime=[0-9.]*s' | tail -1");
  double seconds = 0.0;
  if (std::sscanf(run.out.c_str(), "utime=%lfs", &seconds) != 1) return 0.0;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  (void)fixture();
  std::clock_t before = std::clock();
  benchmark::RunSpecifiedBenchmarks();
  const double ours = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC / 3 / kFrames;
  const double peer = ffmpeg_user_seconds() / kFrames;
  std::printf("CPU per frame: ours %.3f ms, ffmpeg -threads 1 %.3f ms, ratio %.2f\n", ours * 1e3,
              peer * 1e3, peer > 0 ? ours / peer : 0.0);
  benchmark::Shutdown();
  return 0;
}
