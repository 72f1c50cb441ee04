// Frame encoding: a whole frame cleared to the frame's colour with every
// record drawn, and its submission after the frame's uploads.

#include <algorithm>

#include "platform/gpu/descriptors.h"
#include "tarn/render/pass.h"
#include "tarn/render/renderer.h"

namespace tarn {

void submit_command_buffer(const gpu::Queue& queue, gpu::CommandEncoder& encoder) {
  queue.submit(encoder.finish());
}

// The damage path is the window's (encode_damaged_frame): a frame given
// here is drawn whole.
void Renderer::encode_frame(gpu::CommandEncoder& encoder, const GpuTarget& target,
                            const std::array<float, 4>& clear_colour) {
  encode_frame_cleared(encoder, target, clear_colour);
}

void Renderer::encode_frame_cleared(gpu::CommandEncoder& encoder, const GpuTarget& target,
                                    const std::array<float, 4>& colour) {
  encode_frame_pass(encoder, target, gpu::LoadOp::Clear, colour);
}

// Layer targets are filled first, so the frame pass only composites them.
// No surface renderer keeps a timestamp query set here.
void Renderer::encode_frame_pass(gpu::CommandEncoder& encoder, const GpuTarget& target,
                                 gpu::LoadOp load, const std::array<float, 4>& clear_colour) {
  encode_layer_targets(encoder);
  gpu::ColorAttachment attachment;
  attachment.view = target.view;
  attachment.load = load;
  for (int c = 0; c < 4; ++c)
    attachment.clear[c] = clear_colour[c];
  flush_uploads();
  FramePass pass(PassState::Owned, encoder.begin_render_pass({"frame", {attachment}}), target.width,
                 target.height);
  pass.encoder = &encoder;
  pass.target = target.texture;
  pass.target_view = target.view;
  encode_range(*this, pass, format, 0, upload.instance_count, std::nullopt);
}

// A backdrop blurs what lies behind it, beyond any rectangle; a layer's
// turn, visible rectangle or blur moves its pixels away from the records'
// own bounds.
std::string_view Renderer::whole_frame_reason() const {
  if (backdrop && !backdrop->plans.empty()) return "backdrop blur";
  for (std::size_t i = 0; i < layers.plan.assignments.size() && i < layers.scopes.size(); ++i) {
    const render::LayerPlacement placement = layers.plan.assignments[i].placement;
    if (placement != render::LayerPlacement::Rendering &&
        placement != render::LayerPlacement::Claimed)
      continue;
    const render::LayerScope& scope = layers.scopes[i];
    if (scope.turned || scope.has_visible || !(scope.sigma == 0.0f)) return "layer";
  }
  return {};
}

// Every rendering layer is rendered whole, even one no rectangle reaches:
// a cache layer's target is what later frames claim.
void Renderer::encode_damaged_frame(gpu::CommandEncoder& encoder, const GpuTarget& target,
                                    std::span<const ScissorRect> rects,
                                    std::span<const std::vector<InstanceRange>> ranges) {
  encode_layer_targets(encoder);
  gpu::ColorAttachment attachment;
  attachment.view = target.view;
  attachment.load = gpu::LoadOp::Load;
  flush_uploads();
  gpu::RenderPass pass = encoder.begin_render_pass({"damage", {attachment}});
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const ScissorRect& rect = rects[i];
    FramePass within(PassState::Borrowed, pass, target.width, target.height);
    within.base_clip = rect;
    within.set_scissor(rect);
    draw_damage_fill(pass, static_cast<std::uint32_t>(i));
    if (i >= ranges.size()) {
      encode_range(*this, within, format, 0, upload.instance_count, std::nullopt);
      continue;
    }
    for (const InstanceRange& range : ranges[i])
      encode_range(*this, within, format, range.start, std::min(range.end, upload.instance_count),
                   std::nullopt);
  }
  pass.end();
}

void Renderer::flush_uploads() {
  bool fills = false;
  {
    std::lock_guard guard(fills_lock);
    fills = pending_fills.has_value();
  }
  if (fills) {
    flush_atlas_fills();
  } else if (upload.belt) {
    upload.belt->flush();
  }
}

void Renderer::finish_frame(const gpu::Queue& queue, gpu::CommandEncoder& encoder) {
  flush_uploads();
  if (video) {
    video->finish_frame(queue, encoder);
  } else {
    submit_command_buffer(queue, encoder);
  }
}

}  // namespace tarn
