#include <optional>

#include "tarn/render/renderer.h"

namespace tarn {
namespace {

bool drawn_into_target(const LayerState& layers, std::size_t scope) {
  const render::LayerPlacement placement = layers.plan.assignments[scope].placement;
  return scope < layers.slots.size() && layers.slots[scope] &&
         (placement == render::LayerPlacement::Rendering ||
          placement == render::LayerPlacement::Claimed);
}

// The innermost scope around display-list position `at` that is drawn
// into a target of its own: the target a video placed there is drawn in.
std::optional<std::size_t> target_scope_at(const LayerState& layers, std::uint32_t at) {
  const std::vector<render::LayerScope>& scopes = layers.scopes;
  for (std::size_t i = scopes.size(); i-- > 0;) {
    if (scopes[i].start >= at || at > scopes[i].end) continue;
    for (std::size_t s = i;; s = scopes[s].parent) {
      if (drawn_into_target(layers, s)) return s;
      if (!scopes[s].has_parent) return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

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
  if (pipelines.dissolve.valid()) video->ensure_dissolve();
  video->target_not_srgb = !gpu::is_srgb(target_format);
  video->prepare(queue, surfaces, width, height);
  place_videos_in_layers(queue);
}

// The frame's layers were planned before its videos were prepared: a
// video inside a layer's own target is placed in that target.
void Renderer::place_videos_in_layers(const gpu::Queue& queue) {
  if (layers.scopes.empty()) return;
  for (std::size_t i = 0; i < video->entries.size(); ++i) {
    const std::optional<std::size_t> scope = target_scope_at(layers, video->entries[i].position);
    if (!scope) continue;
    const Vec4& region = layers.plan.assignments[*scope].region;
    if (!(region.z > 0.0f && region.w > 0.0f)) continue;
    video->add_format(gpu::TextureFormat::Rgba16Float);
    video->place_in_target(queue, i, {region.z, region.w, region.x, region.y});
  }
}

}  // namespace tarn
