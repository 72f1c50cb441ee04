#include "tarn/render/renderer.h"

namespace tarn {

void Renderer::prepare_video(const gpu::Device& gpu_device, const gpu::Queue& queue,
                             std::span<const SurfacePlacement> surfaces, std::uint32_t width,
                             std::uint32_t height, gpu::TextureFormat target_format) {
  if (!video && surfaces.empty()) return;
  if (!video && !pending_video) {
    if (pipelines.waker) {
      std::shared_ptr<const std::function<void()>> waker = pipelines.waker;
      pending_video = spawn_video_pipeline_thread(gpu_device, format, [waker] { (*waker)(); });
    } else {
      // Nobody would wake the window when a compiled pipeline arrives, and
      // a paused video would stay undrawn: build it here, once.
      video = SurfaceRenderer::make(gpu_device, format);
    }
  }
  if (!video && pending_video) {
    video = pending_video->poll(gpu_device);
    if (!video) return;
    pending_video.reset();
  }
  if (upload.belt) video->belt = upload.belt;
  video->add_format(target_format);
  video->target_not_srgb = !gpu::is_srgb(target_format);
  video->prepare(queue, surfaces, width, height);
}

}  // namespace tarn
