// One 1920 × 1080 NV12 picture a frame into a 1200 × 800 target: the
// surface renderer on lavapipe (LP_NUM_THREADS=4) preparing it (its
// planes uploaded through the belt), drawing and submitting it and
// waiting for the GPU, against swscale converting and scaling the same
// picture into a 1200 × 800 BGRA frame on one thread. Every frame brings
// a new picture, as steady playback does; the GPU objects the video path
// makes once its ring of planes is full are counted.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "tarn-staging/device_poll.h"
#include "tarn/render/surface_renderer.h"
#include "testing/shared_gpu.h"

namespace {

using namespace tarn;

constexpr std::uint32_t kPictureWidth = 1920;
constexpr std::uint32_t kPictureHeight = 1080;
constexpr std::uint32_t kTargetWidth = 1200;
constexpr std::uint32_t kTargetHeight = 800;

// Luma in diagonal bands, chroma in horizontal ones: every tap differs.
VideoPicture test_picture() {
  VideoPicture picture;
  picture.width = kPictureWidth;
  picture.height = kPictureHeight;
  picture.plane0.resize(std::size_t{kPictureWidth} * kPictureHeight);
  for (std::uint32_t y = 0; y < kPictureHeight; ++y)
    for (std::uint32_t x = 0; x < kPictureWidth; ++x)
      picture.plane0[std::size_t{y} * kPictureWidth + x] =
          static_cast<std::uint8_t>(16 + (x + y) % 220);
  picture.plane1.resize(std::size_t{kPictureWidth} * kPictureHeight / 2);
  for (std::size_t i = 0; i < picture.plane1.size(); ++i)
    picture.plane1[i] = static_cast<std::uint8_t>(64 + (i / kPictureWidth) % 128);
  return picture;
}

SurfaceFrame frame_of(const VideoPicture& picture, std::uint64_t sequence) {
  SurfaceFrame frame;
  frame.width = picture.width;
  frame.height = picture.height;
  frame.range = VideoRange::Studio;
  frame.matrix = YuvMatrix::Bt709;
  frame.transfer = 1;
  frame.sequence = sequence;
  frame.picture = picture;
  return frame;
}

// The window's part: one surface renderer for the program, its target and
// the node the review's stage places.
struct VideoFrame {
  const ::testing::SharedGpu& gpu;
  std::unique_ptr<SurfaceRenderer> video;
  gpu::Texture target;
  std::shared_ptr<NativeSurface> surface =
      std::make_shared<NativeSurface>(std::weak_ptr<SurfacePlayer>{});
  SurfacePlacement node;
  std::uint64_t sequence = 0;

  explicit VideoFrame(const ::testing::SharedGpu& shared)
      : gpu(shared), video(SurfaceRenderer::make(shared.device, gpu::TextureFormat::Bgra8Unorm)) {
    video->target_not_srgb = true;
    target = gpu.device.create_texture({"window", kTargetWidth, kTargetHeight,
                                        gpu::TextureFormat::Bgra8Unorm,
                                        gpu::TextureUsageBit::RenderAttachment});
    node.rect = {0, 0, static_cast<float>(kTargetWidth), static_cast<float>(kTargetHeight)};
    node.surface = surface;
  }

  // Preparation, drawing and submission of the next picture, then the wait
  // for the GPU.
  void show(const VideoPicture& picture) {
    surface->publish(frame_of(picture, ++sequence));
    const SurfacePlacement nodes[] = {node};
    video->prepare(gpu.queue, nodes, kTargetWidth, kTargetHeight);
    if (video->belt) video->belt->flush();
    gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
    gpu::ColorAttachment attachment;
    attachment.view = target.create_view();
    gpu::RenderPass pass = encoder.begin_render_pass({"video", {attachment}});
    for (std::size_t i = 0; i < video->entries.size(); ++i)
      video->draw_with_format(pass, i, gpu::TextureFormat::Bgra8Unorm, false);
    pass.end();
    video->finish_frame(gpu.queue, encoder);
    benchmark::DoNotOptimize(poll_gpu_device(gpu.device, gpu::PollMode::Wait));
  }
};

VideoFrame& video_frame() {
  static VideoFrame* made = [] {
    const ::testing::SharedGpu* gpu = ::testing::shared_gpu();
    if (gpu == nullptr) {
      std::fprintf(stderr, "no lavapipe device\n");
      std::exit(1);
    }
    return new VideoFrame(*gpu);
  }();
  return *made;
}

std::uint64_t objects_made(const VideoObjectCounts& counts) {
  return counts.textures + counts.bind_groups + counts.buffers;
}

void BM_GpuVideoFrame(benchmark::State& state) {
  VideoFrame& frame = video_frame();
  const VideoPicture picture = test_picture();
  // The ring of planes fills on the first pictures.
  for (std::size_t i = 0; i < kVideoPlaneRing + 1; ++i)
    frame.show(picture);
  const std::uint64_t before = objects_made(frame.video->made);
  std::uint64_t frames = 0;
  for (auto _ : state) {
    frame.show(picture);
    ++frames;
  }
  state.counters["gpu_objects_per_frame"] = benchmark::Counter(
      static_cast<double>(objects_made(frame.video->made) - before) / static_cast<double>(frames));
}

void BM_SwscaleBgra(benchmark::State& state) {
  const VideoPicture picture = test_picture();
  SwsContext* scale = sws_getContext(
      static_cast<int>(kPictureWidth), static_cast<int>(kPictureHeight), AV_PIX_FMT_NV12,
      static_cast<int>(kTargetWidth), static_cast<int>(kTargetHeight), AV_PIX_FMT_BGRA,
      SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (scale == nullptr) {
    state.SkipWithError("no swscale context");
    return;
  }
  std::vector<std::uint8_t> out(std::size_t{kTargetWidth} * kTargetHeight * 4);
  const std::uint8_t* const source[] = {picture.plane0.data(), picture.plane1.data()};
  const int source_strides[] = {static_cast<int>(kPictureWidth), static_cast<int>(kPictureWidth)};
  std::uint8_t* const target[] = {out.data()};
  const int target_strides[] = {static_cast<int>(kTargetWidth * 4)};
  for (auto _ : state) {
    sws_scale(scale, source, source_strides, 0, static_cast<int>(kPictureHeight), target,
              target_strides);
    benchmark::DoNotOptimize(out.data());
  }
  sws_freeContext(scale);
}

BENCHMARK(BM_GpuVideoFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SwscaleBgra)->Unit(benchmark::kMillisecond)->UseRealTime();

void print_ratios(const bench::RatioReporter& reporter) {
  std::printf(
      "1080p picture into 1200 x 800: surface renderer on lavapipe (4 threads) / swscale on one "
      "thread (wall): %.2f (goal <= 1.0)\n",
      reporter.time_of("BM_GpuVideoFrame/real_time") /
          reporter.time_of("BM_SwscaleBgra/real_time"));
}

}  // namespace

int main(int argc, char** argv) {
  // lavapipe's threads; the shared device keeps a value set before it is
  // made.
  setenv("LP_NUM_THREADS", "4", 1);
  return bench::run_and_print_goals(argc, argv, print_ratios);
}
