/*
 * Draws hand-built records with the GPU renderer into a texture and reads its bytes back for
 * comparison. Both functions keep the same order: prepare the frame, encode it, finish it on the
 * queue, and only then read the texture. `draw_both` also paints the scene with the CPU renderer,
 * at the same size, so its two pictures can be compared byte by byte.
 */
#include "tarn/render/tests/gpu_scenes.h"

#include <cstring>

#include <gtest/gtest.h>

#include "testing/gpu_picture.h"

namespace tarn::cpu_boot_test {

Pictures draw_both(const ::testing::SharedGpu& gpu, Renderer& renderer, Scene& scene,
                   std::optional<ScissorRect> base_clip) {
  // The GPU renderer gets this new, empty atlas and not the scene's own, so a scene compared here
  // must not depend on glyphs in `scene.atlas`.
  GlyphAtlas glyphs;
  // `CopySrc` is needed beside `RenderAttachment` because the texture is copied out after drawing.
  gpu::Texture target = gpu.device.create_texture(
      {"window", scene.width, scene.height, gpu::TextureFormat::Bgra8Unorm,
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  renderer.prepare_frame(gpu.device, gpu.queue, glyphs, scene.instances, scene.width, scene.height,
                         true);
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
  if (!base_clip) {
    renderer.encode_frame(encoder, {target.create_view(), target, scene.width, scene.height},
                          {kClear.x, kClear.y, kClear.z, kClear.w});
  } else {
    // A caller's pass that keeps every draw inside the base clip.
    gpu::ColorAttachment attachment{
        target.create_view(), gpu::LoadOp::Clear, {kClear.x, kClear.y, kClear.z, kClear.w}};
    gpu::RenderPass pass = encoder.begin_render_pass({"frame", {attachment}});
    // This branch does not go through `encode_frame`, so the uploads are flushed by hand before
    // any range is encoded.
    renderer.flush_uploads();
    FramePass frame_pass(PassState::Borrowed, pass, scene.width, scene.height);
    frame_pass.base_clip = base_clip;
    // Asks for the whole frame once `base_clip` is set, so that the base clip is what limits the
    // draws.
    frame_pass.set_scissor({0, 0, scene.width, scene.height});
    encode_range(renderer, frame_pass, gpu::TextureFormat::Bgra8Unorm, 0,
                 static_cast<std::uint32_t>(scene.instances.size()), std::nullopt);
    // The pass must end before the encoder it was begun on can be finished.
    pass.end();
  }
  renderer.finish_frame(gpu.queue, encoder);
  Pictures pictures;
  const auto bytes = ::testing::read_texture(gpu, target);
  pictures.gpu.resize(bytes.size());
  std::memcpy(pictures.gpu.data(), bytes.data(), bytes.size());
  CpuBootRenderer cpu_renderer(1);
  Frame cpu(scene.width, scene.height);
  // An ASSERT cannot be used in a function that returns a value. If painting fails, the test is
  // marked as failed but both pictures are still returned, with the CPU's holding whatever was
  // painted over its initial zeros.
  EXPECT_TRUE(paint_cpu_frame(cpu_renderer, scene.input(), cpu.target()).has_value());
  pictures.cpu = cpu.pixels;
  return pictures;
}

// Takes the clear colour from the caller, whereas `draw_both` uses `kClear`, and paints nothing on
// the CPU.
std::vector<std::uint8_t> draw_gpu(const ::testing::SharedGpu& gpu, Renderer& renderer,
                                   std::span<const Instance> records, std::uint32_t width,
                                   std::uint32_t height, Vec4 clear) {
  GlyphAtlas glyphs;
  gpu::Texture target = gpu.device.create_texture(
      {"window", width, height, gpu::TextureFormat::Bgra8Unorm,
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  renderer.prepare_frame(gpu.device, gpu.queue, glyphs, records, width, height, true);
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
  renderer.encode_frame(encoder, {target.create_view(), target, width, height},
                        {clear.x, clear.y, clear.z, clear.w});
  renderer.finish_frame(gpu.queue, encoder);
  const auto bytes = ::testing::read_texture(gpu, target);
  std::vector<std::uint8_t> pixels(bytes.size());
  std::memcpy(pixels.data(), bytes.data(), bytes.size());
  return pixels;
}

}  // namespace tarn::cpu_boot_test
