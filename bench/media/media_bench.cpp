// Decoding a clip and converting every picture to NV12, against Debian's
// ffmpeg doing the same on one thread (`-threads 1 -pix_fmt nv12 -f null`,
// its `-benchmark` user time): the CPU time per frame of each, and their
// ratio. Then the picture at a time in the middle of a group of pictures
// after a seek, against the same seek and decode written directly on
// libavformat and libavcodec.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tarn-media/media_source.h"
#include "tarn-media/picture_reader.h"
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

// CPU seconds of the decode row, and wall seconds per picture of the two
// seek rows, for the ratios printed at the end.
double g_decode_cpu = 0.0;
double g_picture_at = 0.0;
double g_direct = 0.0;

// Wall seconds spent in `f`.
template <class F>
double timed(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void DecodeAndConvert(benchmark::State& state) {
  int frames = 0;
  const std::clock_t before = std::clock();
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
  g_decode_cpu = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(DecodeAndConvert)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

// The fixture's key frames are 250 frames apart (x264's default), so 4 s
// lies 120 frames into the first group.
constexpr double kSeekTo = 4.0;

// Alternates between the start and the middle of the group, so every
// picture asked for is a seek away from the last.
void PictureAtAfterSeek(benchmark::State& state) {
  base::Result<tarn::OpenedPictures> opened = tarn::open_picture_reader({"mp4", fixture()}, false);
  if (!opened || !opened->reader) {
    state.SkipWithError(opened ? "no video" : opened.error().c_str());
    return;
  }
  tarn::PictureReader& reader = *opened->reader;
  std::uint64_t decoded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    (void)reader.picture_at(0.0);
    const std::uint64_t before = reader.reads();
    state.ResumeTiming();
    g_picture_at += timed([&] { benchmark::DoNotOptimize(reader.picture_at(kSeekTo)); });
    decoded += reader.reads() - before;
  }
  g_picture_at /= static_cast<double>(state.iterations());
  state.counters["samples_per_seek"] =
      benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kAvgIterations);
}
BENCHMARK(PictureAtAfterSeek)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same seek, decode and NV12 conversion on libavformat and libavcodec
// alone: the least a reader of this file can do.
struct DirectDecoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* scaler = nullptr;
  int stream = -1;

  DirectDecoder() {
    if (avformat_open_input(&format, fixture().c_str(), nullptr, nullptr) < 0) return;
    if (avformat_find_stream_info(format, nullptr) < 0) return;
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0) return;
    codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    codec->thread_count = 1;
    if (avcodec_open2(codec, decoder, nullptr) < 0) stream = -1;
  }
  ~DirectDecoder() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
  DirectDecoder(const DirectDecoder&) = delete;
  DirectDecoder& operator=(const DirectDecoder&) = delete;

  // The first picture at or after `seconds`, as NV12 planes.
  bool picture_at(double seconds, std::vector<std::uint8_t>& nv12) {
    const AVRational base = format->streams[stream]->time_base;
    const auto target = static_cast<std::int64_t>(seconds * base.den / base.num);
    if (av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(codec);
    while (av_read_frame(format, packet) >= 0) {
      const bool ours = packet->stream_index == stream;
      if (ours) avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
      if (!ours) continue;
      while (avcodec_receive_frame(codec, frame) == 0) {
        if (frame->best_effort_timestamp < target) continue;
        return convert(nv12);
      }
    }
    return false;
  }

  bool convert(std::vector<std::uint8_t>& nv12) {
    scaler = sws_getCachedContext(
        scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        frame->width, frame->height, AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const auto luma = static_cast<std::size_t>(frame->width) * frame->height;
    nv12.resize(luma + luma / 2);
    std::uint8_t* planes[2] = {nv12.data(), nv12.data() + luma};
    const int strides[2] = {frame->width, frame->width};
    return sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
  }
};

void DirectSeekAndDecode(benchmark::State& state) {
  DirectDecoder direct;
  if (direct.stream < 0) {
    state.SkipWithError("the fixture does not open");
    return;
  }
  std::vector<std::uint8_t> nv12;
  for (auto _ : state) {
    state.PauseTiming();
    (void)direct.picture_at(0.0, nv12);
    state.ResumeTiming();
    g_direct += timed([&] { benchmark::DoNotOptimize(direct.picture_at(kSeekTo, nv12)); });
  }
  g_direct /= static_cast<double>(state.iterations());
}
BENCHMARK(DirectSeekAndDecode)->Unit(benchmark::kMillisecond)->Iterations(10);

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
  benchmark::RunSpecifiedBenchmarks();
  const double ours = g_decode_cpu / 3 / kFrames;
  const double peer = ffmpeg_user_seconds() / kFrames;
  std::printf("CPU per frame: ours %.3f ms, ffmpeg -threads 1 %.3f ms, ratio %.2f\n", ours * 1e3,
              peer * 1e3, peer > 0 ? ours / peer : 0.0);
  std::printf(
      "picture at 4 s after a seek: ours %.2f ms, libavcodec directly %.2f ms, ratio %.2f\n",
      g_picture_at * 1e3, g_direct * 1e3, g_direct > 0 ? g_picture_at / g_direct : 0.0);
  benchmark::Shutdown();
  return 0;
}
