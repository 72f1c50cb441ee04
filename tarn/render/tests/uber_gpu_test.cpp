/*
 * Draws lists of instance records with the classic pipeline on the shared GPU and holds the result
 * against the CPU's. A scene passes through draw_on_gpu to draw_run, which uploads the records,
 * draws them in one instanced call and reads the target back, while paint_cpu_frame paints the
 * same scene for compare_gpu_picture to judge. The clip test calls draw_run directly with a float
 * target and compares alpha with the value clip_coverage computes. The pipeline and its layouts
 * are made on first use and shared by the tests, so no test may alter them.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <iostream>
#include <set>

#include "platform/gpu/descriptors.h"
#include "tarn/render/classic_pipeline.h"
#include "tarn/render/cpu_boot/shade.h"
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

// The objects belong to the device of the first call, whatever is passed later, so callers must
// all pass the same shared GPU. They are not deleted, which keeps their destructors from running
// during static teardown at exit.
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

// The buffer is created mapped, filled, and unmapped before it is returned, because the GPU may
// not use a buffer that is still mapped. The size is at least 16 bytes, so an empty list of
// records still yields a buffer that can be bound.
gpu::Buffer mapped_buffer(const gpu::Device& device, const char* label, gpu::BufferUsage usage,
                          std::span<const std::byte> bytes) {
  gpu::Buffer buffer =
      device.create_buffer({label, std::max<std::uint64_t>(bytes.size(), 16), usage, true});
  std::memcpy(buffer.mapped_range().data(), bytes.data(), bytes.size());
  buffer.unmap();
  return buffer;
}

// Fills a texture slot that the bind group layout demands. Nothing is uploaded to it, so a record
// that needs a real picture or glyph cannot be checked through draw_run.
gpu::Texture blank_texture(const gpu::Device& device, gpu::TextureFormat format) {
  return device.create_texture({"blank", 1, 1, format, gpu::TextureUsageBit::TextureBinding});
}

// The records drawn by `pipeline` as one run into a target of `format`,
// the frame uniforms `globals` (viewport, pad, flags), read back.
std::vector<std::byte> draw_run(const ::testing::SharedGpu& gpu,
                                const gpu::RenderPipeline& pipeline, gpu::TextureFormat format,
                                std::uint32_t width, std::uint32_t height,
                                std::span<const Instance> records,
                                std::span<const float, 8> globals, Vec4 clear) {
  const gpu::Device& device = gpu.device;
  const Uber& u = uber(gpu);
  gpu::Texture target = device.create_texture(
      {"window", width, height, format,
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  // The layout has a slot for the projection, so it has to be bound, and these runs leave it at
  // zero.
  float projection[4] = {0, 0, 0, 0};
  gpu::Buffer globals_buffer =
      mapped_buffer(device, "globals", gpu::BufferUsageBit::Uniform, std::as_bytes(globals));
  gpu::Buffer projection_buffer = mapped_buffer(device, "projection", gpu::BufferUsageBit::Uniform,
                                                std::as_bytes(std::span(projection)));
  gpu::Buffer instances =
      mapped_buffer(device, "instances", gpu::BufferUsageBit::Vertex, std::as_bytes(records));
  // A bind group has to fill each binding of its layout, so a slot added to or changed in
  // create_uber_bind_group_layout needs its entry here as well.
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
       {{target.create_view(), gpu::LoadOp::Clear, {clear.x, clear.y, clear.z, clear.w}}}});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.set_vertex_buffer(0, instances);
  // Each record is one instance of four vertices. Instances blend in list order, so a later record
  // lies over an earlier one, as in the scene.
  pass.draw(4, static_cast<std::uint32_t>(records.size()));
  pass.end();
  gpu.queue.submit(encoder.finish());
  return ::testing::read_texture(gpu, target);
}

// The scene into a Bgra8Unorm window target with srgb_blend and byte-exact
// output on.
std::vector<std::uint8_t> draw_on_gpu(const ::testing::SharedGpu& gpu, const Scene& scene) {
  // The first two values are the viewport and the two ones are the flags. The last two are the
  // packed clip stops, which the clip test fills and a scene leaves at zero.
  const float globals[8] = {float(scene.width), float(scene.height), 0, 0, 1, 1, 0, 0};
  const std::vector<std::byte> bytes =
      draw_run(gpu, uber(gpu).classic.pipeline, gpu::TextureFormat::Bgra8Unorm, scene.width,
               scene.height, scene.instances, globals, kClear);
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
  // One record of another kind, or one whose kind cannot be read, rules out the whole scene, since
  // draw_run has a single pipeline and blank textures. A scene with no records passes.
  return std::all_of(scene.instances.begin(), scene.instances.end(), [](const Instance& i) {
    auto kind = kind_of(i);
    return kind && kinds.contains(*kind);
  });
}

TEST(UberGpu, TheClassicPipelineBuildsWithoutErrors) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  // The pipeline is built by the first call of uber in the process, and the scope can only see
  // errors raised while it is open. That is why this test stands ahead of those that draw.
  gpu->device.push_error_scope(gpu::ErrorFilter::Validation);
  const Uber& u = uber(*gpu);
  auto error = gpu->device.pop_error_scope();
  // The message is read only when the check fails, which is when there is an error to read it
  // from.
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
    // The comparison walks both pictures by the same offsets, so their sizes must agree first.
    ASSERT_EQ(on_gpu.size(), cpu.pixels.size()) << scene.name;
    ::testing::PictureComparison comparison = ::testing::compare_gpu_picture(
        on_gpu, cpu.pixels, scene.width, scene.height, scene.instances);
    // The report is printed for passing scenes too, so that a difference growing towards its bound
    // can be seen before it fails.
    std::cout << scene.name << ":\n" << comparison.report();
    EXPECT_EQ(comparison.over_bound, 0u) << scene.name << "\n" << comparison.report();
  }
  // If the filter turned every scene away, the loop would check nothing and still pass.
  EXPECT_GT(drawn, 0);
}

// Per kind, the shapes where the two renderers' formulas part most easily,
// each drawn alone on the GPU and on the CPU.
TEST(UberGpu, EachKindsEdgeCasesMatchTheCpuWithinTheirBounds) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  struct Case {
    std::string name;
    std::vector<Instance> records;
  };
  std::vector<Case> cases;
  // The rect is x, y, width, height, and sigma travels in params.z. In the first case below the
  // band is 2 px tall with a sigma of 4, so the blur reaches well beyond the shape.
  const auto shadow = [](Vec4 rect, float sigma, Vec4 radii = {}) {
    Instance r = record(1, rect, rgb(0.05f, 0.05f, 0.2f, 0.7f));
    r.params.z = sigma;
    r.radii = radii;
    return r;
  };
  cases.push_back({"a shadow band far wider than tall", {shadow({8, 40, 176, 2}, 4)}});
  // These sigmas are far below a pixel, so the blur is almost a hard edge and a formula that
  // divides by sigma meets very large values. Rounded corners, equal in one and unequal in the
  // other, are tested with them.
  cases.push_back({"tiny sigmas",
                   {shadow({10, 10, 60, 40}, 1e-3f, {6, 6, 6, 6}),
                    shadow({100, 10, 60, 40}, 0.05f, {0, 12, 0, 12})}});
  Instance holed = shadow({20, 20, 120, 80}, 6, {10, 10, 10, 10});
  // The hole spans 40 to 100 across and 40 to 70 down, wholly inside the shadow's own rect, so it
  // has shadow on each side.
  holed.uv = Vec4{40, 40, 60, 30};
  cases.push_back({"a shadow with a hole", {holed}});
  Instance tiny_inset = record(3, {30, 20, 120, 80}, rgb(0.2f, 0.1f, 0.1f, 0.9f));
  tiny_inset.params = Vec4{3, 3, 1e-3f, 1};
  tiny_inset.radii = Vec4{12, 12, 12, 12};
  cases.push_back({"an inset shadow of a tiny sigma", {tiny_inset}});
  // The segment's two ends travel in radii, its width in params.x and its cap in params.z. The
  // rect covers 192 × 128 px, so it does not cut the ends off.
  const auto stroke = [](Vec4 ends, float width, float cap) {
    Instance r = record(5, {0, 0, 192, 128}, rgb(0.1f, 0.3f, 0.8f));
    r.radii = ends;
    r.params = Vec4{width, 5, cap, 1};
    return r;
  };
  // The first two segments are about 5e-5 and 1e-5 px long, so finding their direction means
  // dividing by a length close to zero. The third is 120 px long and only a hair off level, which
  // tests a nearly flat slope instead.
  cases.push_back({"caps of a segment under 1e-4 px",
                   {stroke({50, 50, 50.00005f, 50}, 8, 1), stroke({120, 60, 120, 60.00001f}, 6, 0),
                    stroke({40, 100, 160, 100.00002f}, 3, 1)}});
  // Two corners travel in radii and the third in the first half of uv.
  const auto triangle = [](Vec4 ab, Vec4 c) {
    Instance r = record(6, {0, 0, 192, 128}, rgb(0.2f, 0.7f, 0.3f, 0.8f));
    r.radii = ab;
    r.uv = c;
    return r;
  };
  // The edge from (150, 30) to (40, 110) belongs to both. At an alpha of 0.8, a gap between them
  // or a pixel covered twice would show.
  cases.push_back({"triangles sharing an edge",
                   {triangle({20, 20, 150, 30}, {40, 110, 0, 0}),
                    triangle({150, 30, 40, 110}, {170, 115, 0, 0})}});
  // With corner radii of 3, a 7 × 6 ring keeps 1 px of straight edge across and none down, so
  // nearly all of it is corner.
  Instance ring = record(10, {60, 40, 7, 6}, rgb(1, 1, 1));
  ring.params.x = 1.5f;
  ring.border = rgb(0.1f, 0.1f, 0.1f);
  ring.uv = Vec4{12, 8, 0, 0};
  ring.radii = Vec4{3, 3, 3, 3};
  cases.push_back({"a dash ring shorter than its dash", {ring}});
  // The first and last params are equal, which puts both ends of the ramp at one place: a formula
  // dividing by their distance would divide by zero. The linear step has 1/120 in uv.x, one over
  // its width of 120, and turns at 0.5; the radial one turns at 0.3.
  Instance step = record(11, {10, 10, 120, 60}, rgb(1, 0.2f, 0.2f));
  step.border = rgb(0.2f, 0.2f, 1);
  step.uv = Vec4{1.0f / 120.0f, 0, 0, 0};
  step.params = Vec4{0.5f, 11, 0, 0.5f};
  Instance radial_step = record(11, {100, 60, 80, 60}, rgb(1, 1, 0.3f));
  radial_step.border = rgb(0.1f, 0.5f, 0.4f);
  radial_step.uv = Vec4{40, 30, 40, 30};
  radial_step.params = Vec4{0.3f, 11, 0, 0.3f};
  cases.push_back({"step gradients", {step, radial_step}});
  cases.push_back({"an effect slot covers nothing", {record(12, {10, 10, 100, 80}, rgb(1, 0, 0))}});
  for (const Case& c : cases) {
    Scene scene = named(c.name);
    scene.instances = c.records;
    CpuBootRenderer renderer(1);
    Frame cpu(scene.width, scene.height);
    ASSERT_TRUE(paint_cpu_frame(renderer, scene.input(), cpu.target()).has_value()) << c.name;
    // A pixel counts as inked when it differs from the top-left one, which stands for the
    // background. A new case therefore has to leave that corner bare. The count keeps two blank
    // pictures from passing as a match.
    std::size_t inked = 0;
    for (std::size_t i = 0; i < cpu.pixels.size(); i += 4)
      inked += std::memcmp(&cpu.pixels[i], cpu.pixels.data(), 4) != 0;
    // Each case draws, but the effect slot.
    EXPECT_EQ(inked > 0, kind_of(c.records[0]) != InstanceKind::Effect) << c.name;
    const std::vector<std::uint8_t> on_gpu = draw_on_gpu(*gpu, scene);
    ::testing::PictureComparison comparison = ::testing::compare_gpu_picture(
        on_gpu, cpu.pixels, scene.width, scene.height, scene.instances);
    std::cout << c.name << ":\n" << comparison.report();
    EXPECT_EQ(comparison.over_bound, 0u) << c.name << "\n" << comparison.report();
  }
}

// The clip maths on the GPU against the CPU's reading of them: white
// boxes over a 16 x 16 Rgba16Float target, linear and unblended by sRGB,
// each pixel's alpha within 1/1024 of `clip_coverage` at its centre.
TEST(UberGpu, ClipCoverageMatchesTheCpuWithinAThousandth) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  // A pipeline is tied to its target format, so the float target needs one of its own. It takes
  // the same layout, which lets draw_run bind the same group.
  static const ClassicPipeline* linear = new ClassicPipeline(create_classic_pipeline(
      gpu->device, uber(*gpu).layout, gpu::TextureFormat::Rgba16Float, "vs"));
  constexpr std::uint32_t kSide = 16;
  // The four values are the left, top, right and bottom edges. Pixel centres lie at halves, so 3.5
  // and 12.5 run through the centres of columns 3 and 12, while 2.0 falls between two rows and
  // 13.25 a quarter of the way into row 13.
  const Vec4 clip{3.5f, 2.0f, 12.5f, 13.25f};
  const auto fades = [&](std::array<float, 4> widths) {
    return pack_clip_fade({widths, {clip.x, clip.y, clip.z, clip.w}}, clip);
  };
  // Repeats one byte for the four edges: 64, or 0x40, becomes 0x40404040.
  const auto with_offsets = [](UVec4 fade, std::uint32_t byte) {
    fade.z = byte | byte << 8 | byte << 16 | byte << 24;
    return fade;
  };
  // Four 7-bit counts fill the low 28 bits and leave the top four free. The rows put 6 there for
  // counts of half a pixel and 7 for two pixels, so 127 counts mean 63.5 or 254 px, far more than
  // the 16 px clip.
  const std::uint32_t counts = 127u | 127u << 7 | 127u << 14 | 127u << 21;
  struct Case {
    std::string name;
    Vec4 clip;
    UVec4 fade;
    ClipStops stops;
  };
  // A stop curve with a step: t 0.5 twice, at alphas 0.2 and 0.8.
  const ClipStops step{100u | 40u << 8 | 100u << 16, 160u | 150u << 8 | 190u << 16};
  // The -0.0 row sets only the top bit of the word, so the word is not zero though the radius is.
  // In the last row 0x80 sets the high bit of each offset byte, a bit that the offsets 64 and 127
  // leave clear.
  const Case cases[] = {
      {"hard edges through pixel centres", clip, {}, {}},
      {"a pixel off each way", {-0.5f, -0.5f, 16.5f, 16.5f}, {}, {}},
      {"smooth fades", clip, fades({4, 3, 4, 2}), {}},
      {"linear fades", clip, fades({-4, -3, -4, -2}), {}},
      {"offset 127 keeps the hard edge", clip, with_offsets(fades({4, 3, 4, 2}), 127), {}},
      {"offset 64", clip, with_offsets(fades({4, 3, 4, 2}), 64), {}},
      {"-0.0 radii", clip, {0, 0, 0, std::bit_cast<std::uint32_t>(-0.0f)}, {}},
      {"127 counts of half a pixel", {0, 0, 16, 16}, {0, 0, 0, 0x60000000u | counts}, {}},
      {"127 counts of two pixels", {0, 0, 16, 16}, {0, 0, 0, 0x70000000u | counts}, {}},
      {"a stop-curve step", clip, with_offsets(fades({8, 8, 8, 8}), 0x80), step},
  };
  for (const Case& c : cases) {
    // The box runs from -100 to 116, so its own edges lie far outside the 16 px target. It is
    // opaque white over a transparent clear, which leaves the clip as the one thing that can lower
    // a pixel's alpha.
    Instance box = record(0.0f, {-100, -100, 216, 216}, rgb(1, 1, 1));
    box.clip = c.clip;
    box.fade = c.fade;
    // The stops are passed as numbers in floats, not as bits. Each word packs three bytes and so
    // stays below 2^24, where a float holds every whole number exactly; a fourth byte could lose
    // low bits.
    const float globals[8] = {float(kSide),      float(kSide),     0, 0, 0, 0,
                              float(c.stops.lo), float(c.stops.hi)};
    const std::vector<std::byte> bytes =
        draw_run(*gpu, linear->pipeline, gpu::TextureFormat::Rgba16Float, kSide, kSide,
                 std::span(&box, 1), globals, {0, 0, 0, 0});
    ASSERT_EQ(bytes.size(), std::size_t{kSide} * kSide * 8) << c.name;
    // Decodes the very record the GPU was given, so packing is common to both sides and only the
    // reading of it is compared.
    const ClipRecord decoded = decode_clip(box, c.stops);
    float largest = 0.0f;
    for (std::uint32_t y = 0; y < kSide; ++y) {
      for (std::uint32_t x = 0; x < kSide; ++x) {
        std::uint16_t alpha_bits = 0;
        // A pixel is four 2-byte halves, with alpha in the last two bytes. For x = 1, y = 0 that
        // is offset 8 + 6 = 14.
        std::memcpy(&alpha_bits, &bytes[(std::size_t{y} * kSide + x) * 8 + 6], 2);
        const float want = clip_coverage(decoded, {float(x) + 0.5f, float(y) + 0.5f});
        largest = std::max(largest, std::fabs(half_bits_to_float(alpha_bits) - want));
      }
    }
    // Halves between 0.5 and 1 are 1/2048 apart, so rounding to the format takes up only a part of
    // this bound.
    EXPECT_LE(largest, 1.0f / 1024.0f) << c.name;
  }
}

}  // namespace
}  // namespace tarn
