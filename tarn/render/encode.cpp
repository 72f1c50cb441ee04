// Frame encoding: a whole frame cleared to the frame's colour with every
// record drawn, and its submission after the frame's uploads.

#include "platform/gpu/descriptors.h"
#include "tarn/render/pass.h"
#include "tarn/render/renderer.h"

namespace tarn {

void submit_command_buffer(const gpu::Queue& queue, gpu::CommandEncoder& encoder) {
  queue.submit(encoder.finish());
}

// The frame note and the damage path come with the frame's damage: until
// then every frame is drawn whole.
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
