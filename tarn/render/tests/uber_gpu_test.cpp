#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <set>

#include "platform/gpu/descriptors.h"
#include "tarn/render/classic_pipeline.h"
#include "tarn/render/tests/cpu_boot_scenes.h"
#include "testing/gpu_picture.h"
#include "testing/shared_gpu.h"

namespace tarn {
namespace {

using namespace cpu_boot_test;

// The binary's one classic pipeline and its layouts, on the shared device.
struct Uber {
  gpu::BindGroupLayout group_layout;
  gpu::PipelineLayout layout;
  ClassicPipeline classic;
};

const Uber& uber(const ::testing::SharedGpu& gpu) {
  static const Uber* made = [&] {
    auto* u = new Uber;
    u->group_layout = create_uber_bind_group_layout(gpu.device);
    u->layout = gpu.device.create_pipeline_layout({"uber", {u->group_layout}});
    u->classic =
        create_classic_pipeline(gpu.device, u->layout, gpu::TextureFormat::Bgra8Unorm, "vs");
    return u;
  }();
  return *made;
}

gpu::Buffer mapped_buffer(const gpu::Device& device, const char* label, gpu::BufferUsage usage,
                          std::span<const std::byte> bytes) {
  gpu::Buffer buffer =
      device.create_buffer({label, std::max<std::uint64_t>(bytes.size(), 16), usage, true});
  std::memcpy(buffer.mapped_range().data(), bytes.data(), bytes.size());
  buffer.unmap();
  return buffer;
}

gpu::Texture blank_texture(const gpu::Device& device, gpu::TextureFormat format) {
  return device.create_texture({"blank", 1, 1, format, gpu::TextureUsageBit::TextureBinding});
}

// The records drawn by the classic pipeline as one run into a Bgra8Unorm
// window target with srgb_blend and byte-exact output on.
std::vector<std::uint8_t> draw_on_gpu(const ::testing::SharedGpu& gpu, const Scene& scene) {
  const gpu::Device& device = gpu.device;
  const Uber& u = uber(gpu);
  gpu::Texture target = device.create_texture(
      {"window", scene.width, scene.height, gpu::TextureFormat::Bgra8Unorm,
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  float globals[8] = {float(scene.width), float(scene.height), 0, 0, 1, 1, 0, 0};
  float projection[4] = {0, 0, 0, 0};
  gpu::Buffer globals_buffer = mapped_buffer(device, "globals", gpu::BufferUsageBit::Uniform,
                                             std::as_bytes(std::span(globals)));
  gpu::Buffer projection_buffer = mapped_buffer(device, "projection", gpu::BufferUsageBit::Uniform,
                                                std::as_bytes(std::span(projection)));
  gpu::Buffer instances = mapped_buffer(device, "instances", gpu::BufferUsageBit::Vertex,
                                        std::as_bytes(std::span(scene.instances)));
  gpu::BindGroup group = device.create_bind_group(
      {"uber",
       u.group_layout,
       {gpu::BindGroupEntry::of_buffer(0, globals_buffer),
        gpu::BindGroupEntry::of_view(
            1, blank_texture(device, gpu::TextureFormat::R8Unorm).create_view()),
        gpu::BindGroupEntry::of_view(
            2, blank_texture(device, gpu::TextureFormat::Rgba8UnormSrgb).create_view()),
        gpu::BindGroupEntry::of_buffer(3, projection_buffer)}});
  gpu::CommandEncoder encoder = device.create_command_encoder("frame");
  gpu::RenderPass pass = encoder.begin_render_pass(
      {"frame",
       {{target.create_view(), gpu::LoadOp::Clear, {kClear.x, kClear.y, kClear.z, kClear.w}}}});
  pass.set_pipeline(u.classic.pipeline);
  pass.set_bind_group(0, group);
  pass.set_vertex_buffer(0, instances);
  pass.draw(4, static_cast<std::uint32_t>(scene.instances.size()));
  pass.end();
  gpu.queue.submit(encoder.finish());
  auto bytes = ::testing::read_texture(gpu, target);
  std::vector<std::uint8_t> pixels(bytes.size());
  std::memcpy(pixels.data(), bytes.data(), bytes.size());
  return pixels;
}

bool drawable_by_one_run(const Scene& scene) {
  static const std::set<InstanceKind> kinds = {
      InstanceKind::Box,          InstanceKind::Shadow,
      InstanceKind::InsetShadow,  InstanceKind::VerticalGradient,
      InstanceKind::Stroke,       InstanceKind::Triangle,
      InstanceKind::DashedBorder, InstanceKind::GradientStop,
      InstanceKind::Effect};
  return std::all_of(scene.instances.begin(), scene.instances.end(), [](const Instance& i) {
    auto kind = kind_of(i);
    return kind && kinds.contains(*kind);
  });
}

TEST(UberGpu, TheClassicPipelineBuildsWithoutErrors) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  gpu->device.push_error_scope(gpu::ErrorFilter::Validation);
  const Uber& u = uber(*gpu);
  auto error = gpu->device.pop_error_scope();
  EXPECT_FALSE(error.has_value()) << error->message;
  EXPECT_TRUE(u.classic.pipeline.valid());
}

TEST(UberGpu, ShapeScenesMatchTheCpuPainterWithinTheirKindsBounds) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  int drawn = 0;
  for (const Scene& scene : referenced_scenes()) {
    if (!drawable_by_one_run(scene)) continue;
    ++drawn;
    CpuBootRenderer renderer(1);
    Frame cpu(scene.width, scene.height);
    ASSERT_TRUE(paint_cpu_frame(renderer, scene.input(), cpu.target()).has_value()) << scene.name;
    std::vector<std::uint8_t> on_gpu = draw_on_gpu(*gpu, scene);
    ASSERT_EQ(on_gpu.size(), cpu.pixels.size()) << scene.name;
    ::testing::PictureComparison comparison = ::testing::compare_gpu_picture(
        on_gpu, cpu.pixels, scene.width, scene.height, scene.instances);
    std::cout << scene.name << ":\n" << comparison.report();
    EXPECT_EQ(comparison.over_bound, 0u) << scene.name << "\n" << comparison.report();
  }
  EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace tarn
