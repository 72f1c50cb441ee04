/*
 * Draws lists of instances into an offscreen texture and blocks until the device has been polled,
 * with one renderer and one glyph atlas shared by the whole process. A caller gets the shared
 * object, makes a target, lets it settle, and then either draws in one step or submits and waits
 * separately.
 */
#include "bench/gpu_frame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/history_frame.h"
#include "platform/gpu/descriptors.h"
#include "tarn-staging/device_poll.h"

namespace bench {

GpuFrame::GpuFrame(const ::testing::SharedGpu& shared)
    : gpu(shared), renderer(shared.device, gpu::TextureFormat::Bgra8Unorm) {
  const std::vector<std::uint8_t> mask(kGlyphW * kGlyphH, 200);
  for (std::uint32_t slot = 0; slot < kGlyphSlots; ++slot)
    (void)glyphs.place_mask(kGlyphW, kGlyphH, mask, 0, 0);
}

// The format must equal the one the renderer was constructed with, since a pipeline only draws to
// attachments of its own format.
gpu::Texture GpuFrame::target(std::uint32_t width, std::uint32_t height) const {
  return gpu.device.create_texture(
      {"window", width, height, gpu::TextureFormat::Bgra8Unorm,
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
}

void GpuFrame::submit(std::span<const tarn::Instance> records, const gpu::Texture& target) {
  const std::uint32_t width = target.width();
  const std::uint32_t height = target.height();
  renderer.prepare_frame(gpu.device, gpu.queue, glyphs, records, width, height, true);
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
  renderer.encode_frame(encoder, {target.create_view(), target, width, height},
                        {kClear.x, kClear.y, kClear.z, kClear.w});
  renderer.finish_frame(gpu.queue, encoder);
}

void GpuFrame::wait() const {
  benchmark::DoNotOptimize(tarn::poll_gpu_device(gpu.device, gpu::PollMode::Wait));
}

void GpuFrame::draw(std::span<const tarn::Instance> records, const gpu::Texture& target) {
  submit(records, target);
  wait();
}

// Draws the same frame until the renderer has its pinned list, and draws nothing if it is already
// there. The 60 s limit is checked only between draws, and running out is no error: the count
// below is then 0.
void GpuFrame::settle(const gpu::Texture& target) {
  const std::vector<tarn::Instance> records = history_frame(0, false);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!renderer.pinned.list && std::chrono::steady_clock::now() < until) {
    draw(records, target);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::size_t pinned =
      renderer.pinned.list ? static_cast<std::size_t>(std::ranges::count_if(
                                 *renderer.pinned.list, [](const auto& p) { return p.valid(); }))
                           : 0;
  std::fprintf(stderr, "pinned kinds: %zu\n", pinned);
}

// Built on the first call and never deleted, so the reference holds until the process ends and no
// GPU teardown runs among the static destructors.
GpuFrame& gpu_frame() {
  static GpuFrame* made = [] {
    const ::testing::SharedGpu* gpu = ::testing::shared_gpu();
    if (gpu == nullptr) {
      std::fprintf(stderr, "no lavapipe device\n");
      std::exit(1);
    }
    return new GpuFrame(*gpu);
  }();
  return *made;
}

}  // namespace bench
