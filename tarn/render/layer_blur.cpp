#include "tarn/render/layer_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/fatal.h"
#include "platform/gpu/descriptors.h"
#include "tarn/render/precompiled.h"
#include "tarn/render/renderer.h"
#include "tarn/render/shaders/stage_text.h"

namespace tarn {

BlurShape layer_blur_shape(float width, float height, float sigma) {
  BlurShape shape;
  shape.sigma = std::min(64.0f, std::max(0.001f, sigma));
  const float s = std::min(8.0f, std::max(1.0f, shape.sigma / 3.0f));
  shape.reduced_width = std::ceil(width / s);
  shape.reduced_height = std::ceil(height / s);
  shape.mode = shape.reduced_width == width && shape.reduced_height == height
                   ? LayerBlurMode::Full
                   : LayerBlurMode::Reduced;
  if (shape.mode == LayerBlurMode::Full) shape.reduced_width = shape.reduced_height = 0.0f;
  return shape;
}

void gaussian_taps(float sigma, float scale, GaussianUniforms& uniforms) {
  uniforms.taps = {};
  const float effective =
      std::sqrt(std::max(0.0f, sigma * sigma - (scale * scale - 1.0f) / 4.0f)) / scale;
  const auto n = static_cast<std::uint32_t>(std::ceil(3.0f * effective));
  std::uint32_t count = 1;
  if (n == 0) {
    uniforms.taps[0] = {0.0f, 1.0f, 0.0f, 0.0f};
  } else {
    auto weight = [&](std::uint32_t k) {
      const float x = static_cast<float>(k) / effective;
      return std::exp(-0.5f * x * x);
    };
    float total = 1.0f;
    for (std::uint32_t k = 1; k <= n; ++k)
      total += 2.0f * weight(k);
    uniforms.taps[0] = {0.0f, 1.0f / total, 0.0f, 0.0f};
    for (std::uint32_t k = 1; k <= n && count < kGaussianTapEntries; k += 2) {
      const float w0 = weight(k);
      const float w1 = k + 1 <= n ? weight(k + 1) : 0.0f;
      const float sum = w0 + w1;
      if (!(sum > 0.0f)) continue;
      uniforms.taps[count++] = {static_cast<float>(k) + w1 / sum, sum / total, 0.0f, 0.0f};
    }
  }
  uniforms.config[3] = static_cast<float>(count);
}

GaussianUniforms blur_pass_uniforms(const BlurShape& shape, float width, float height,
                                    std::uint32_t pass) {
  GaussianUniforms uniforms;
  float kind = static_cast<float>(pass);
  float scale = 1.0f;
  std::array<float, 2> source{width, height};
  std::array<float, 2> mapping{1.0f, 1.0f};
  if (shape.mode == LayerBlurMode::Reduced) {
    const float rw = shape.reduced_width;
    const float rh = shape.reduced_height;
    constexpr float kKinds[] = {2.0f, 0.0f, 1.0f, 3.0f};
    kind = kKinds[std::min<std::uint32_t>(pass, 3)];
    scale = pass < 2 ? width / rw : height / rh;
    if (pass > 0) source = {rw, rh};
    if (kind == 2.0f) mapping = {width / rw, height / rh};
    if (kind == 3.0f) mapping = {rw / width, rh / height};
  }
  gaussian_taps(shape.sigma, scale, uniforms);
  uniforms.config = {source[0], source[1], kind, uniforms.config[3]};
  uniforms.mapping = {mapping[0], mapping[1], 0.0f, 0.0f};
  return uniforms;
}

namespace {

gpu::RenderPipelineDescriptor gaussian_descriptor(const GaussianSet& set,
                                                  const gpu::ShaderModule& vertex,
                                                  const gpu::ShaderModule& fragment) {
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "layer gaussian";
  descriptor.layout = set.layout;
  descriptor.vertex.module = vertex;
  descriptor.fragment.module = fragment;
  descriptor.targets = {{gpu::TextureFormat::Rgba16Float, std::nullopt, 0xF}};
  descriptor.topology = gpu::PrimitiveTopology::TriangleList;
  return descriptor;
}

// The variants' constants, in the order of the set's pipelines.
struct Specialization {
  std::uint32_t mode;
  bool additive;
};
constexpr Specialization kVariants[] = {{0, false}, {0, true}, {2, false}, {2, true}, {3, false}};

// The variants from their precompiled programs, which carry their
// constants; false when those may not be used here or one is refused.
bool build_precompiled_variants(const gpu::Device& device, GaussianSet& set) {
  const std::optional<std::vector<gpu::ShaderModule>> modules =
      precompiled_modules(device, BlobSetName::LayerGaussian);
  if (!modules) return false;
  for (std::size_t i = 0; i < set.variants.size(); ++i) {
    std::optional<gpu::RenderPipeline> pipeline = build_precompiled_pipeline(
        device, gaussian_descriptor(set, (*modules)[0], (*modules)[i + 1]), "layer gaussian",
        kCompilingGlsl);
    if (!pipeline) return false;
    set.variants[i] = std::move(*pipeline);
  }
  return true;
}

void compile_variants(const gpu::Device& device, GaussianSet& set) {
  const gpu::ShaderModule vertex = text_module(device, shaders::ShaderVariant::GaussianVertex);
  const gpu::ShaderModule fragment = text_module(device, shaders::ShaderVariant::GaussianFragment);
  for (std::size_t i = 0; i < set.variants.size(); ++i) {
    gpu::RenderPipelineDescriptor descriptor = gaussian_descriptor(set, vertex, fragment);
    descriptor.fragment.constants = {{0, kVariants[i].mode},
                                     gpu::Constant::boolean(1, kVariants[i].additive)};
    set.variants[i] = device.create_render_pipeline(descriptor);
  }
}

}  // namespace

GaussianSet create_gaussian_set(const gpu::Device& device) {
  using gpu::ShaderStageBit;
  GaussianSet set;
  set.inputs = device.create_bind_group_layout(
      {"gaussian inputs",
       {{0, ShaderStageBit::Fragment, gpu::BindingType::FloatTexture},
        {1, ShaderStageBit::Fragment, gpu::BindingType::Sampler},
        {2, ShaderStageBit::Fragment, gpu::BindingType::UniformBuffer}}});
  set.layout = device.create_pipeline_layout({"gaussian", {set.inputs}});
  static_assert(std::size(kVariants) == std::tuple_size_v<decltype(set.variants)>);
  if (!build_precompiled_variants(device, set)) compile_variants(device, set);
  set.sampler = device.create_sampler({"gaussian linear taps", true});
  return set;
}

namespace {

LayerBlurSet make_blur_set(const gpu::Device& device, const GaussianSet& gaussian,
                           const LayerTarget& target) {
  LayerBlurSet set;
  set.scratch = device.create_texture(
      {"layer gaussian scratch", target.width(), target.height(), gpu::TextureFormat::Rgba16Float,
       gpu::TextureUsageBit::TextureBinding | gpu::TextureUsageBit::RenderAttachment});
  set.scratch_view = set.scratch.create_view();
  for (std::size_t p = 0; p < set.taps.size(); ++p) {
    set.taps[p] =
        device.create_buffer({"gaussian taps", sizeof(GaussianUniforms),
                              gpu::BufferUsageBit::Uniform | gpu::BufferUsageBit::CopyDst, false});
    set.inputs[p] = device.create_bind_group(
        {"gaussian input",
         gaussian.inputs,
         {gpu::BindGroupEntry::of_view(0, p == 0 ? target.view : set.scratch_view),
          gpu::BindGroupEntry::of_sampler(1, gaussian.sampler),
          gpu::BindGroupEntry::of_buffer(2, set.taps[p])}});
  }
  return set;
}

void add_reduced_work(const gpu::Device& device, const GaussianSet& gaussian, LayerBlurSet& set) {
  set.reduced = device.create_texture(
      {"gaussian reduced work", set.scratch.width(), set.scratch.height(),
       gpu::TextureFormat::Rgba16Float,
       gpu::TextureUsageBit::TextureBinding | gpu::TextureUsageBit::RenderAttachment});
  set.reduced_view = set.reduced.create_view();
  set.reduced_input =
      device.create_bind_group({"gaussian reduced input",
                                gaussian.inputs,
                                {gpu::BindGroupEntry::of_view(0, set.reduced_view),
                                 gpu::BindGroupEntry::of_sampler(1, gaussian.sampler),
                                 gpu::BindGroupEntry::of_buffer(2, set.taps[2])}});
}

}  // namespace

// Taps are written only when what they depend on changed, or after a lost
// upload.
void Renderer::prepare_layer_blur(const gpu::Device& gpu_device, LayerTarget& target, float width,
                                  float height, float sigma, bool plus_lighter) {
  const GaussianSet& gaussian = *pipelines.gaussian;
  if (!target.blur) {
    target.blur = make_blur_set(gpu_device, gaussian, target);
    ++layers.objects;
  }
  LayerBlurSet& set = *target.blur;
  const BlurShape shape = layer_blur_shape(width, height, sigma);
  if (set.mode != LayerBlurMode::Unset && !set.dirty && set.plus_lighter == plus_lighter &&
      set.width == width && set.height == height && set.sigma == shape.sigma)
    return;
  set.mode = shape.mode;
  if (shape.mode == LayerBlurMode::Reduced && !set.reduced.valid()) {
    add_reduced_work(gpu_device, gaussian, set);
    ++layers.objects;
  }
  set.sigma = shape.sigma;
  set.width = width;
  set.height = height;
  if (shape.mode == LayerBlurMode::Reduced) {
    set.reduced_width = shape.reduced_width;
    set.reduced_height = shape.reduced_height;
  }
  set.plus_lighter = plus_lighter;
  set.dirty = false;
  const std::uint32_t passes = shape.mode == LayerBlurMode::Full ? 2 : 4;
  for (std::uint32_t p = 0; p < passes; ++p) {
    const GaussianUniforms uniforms = blur_pass_uniforms(shape, width, height, p);
    upload.belt->write_buffer(set.taps[p], 0, std::as_bytes(std::span(&uniforms, 1)));
  }
}

void Renderer::encode_layer_blur(gpu::CommandEncoder& encoder, const LayerTarget& target) {
  const GaussianSet& gaussian = *pipelines.gaussian;
  const LayerBlurSet& set = *target.blur;
  struct BlurPass {
    const gpu::TextureView* into;
    const gpu::BindGroup* reads;
    float width;
    float height;
    GaussianVariant variant;
  };
  const bool additive = set.plus_lighter;
  std::array<BlurPass, 4> passes{};
  std::size_t count = 4;
  if (set.mode == LayerBlurMode::Full) {
    count = 2;
    passes = {
        BlurPass{&set.scratch_view, &set.inputs[0], set.width, set.height,
                 additive ? GaussianVariant::PlainAdditive : GaussianVariant::Plain},
        BlurPass{&target.view, &set.inputs[1], set.width, set.height, GaussianVariant::Plain}};
  } else {
    if (!set.reduced.valid()) base::fatal("a reduced blur allocates its work target");
    const float rw = set.reduced_width;
    const float rh = set.reduced_height;
    passes = {
        BlurPass{&set.scratch_view, &set.inputs[0], rw, rh,
                 additive ? GaussianVariant::PrefilterAdditive : GaussianVariant::Prefilter},
        BlurPass{&set.reduced_view, &set.inputs[1], rw, rh, GaussianVariant::Plain},
        BlurPass{&set.scratch_view, &set.reduced_input, rw, rh, GaussianVariant::Plain},
        BlurPass{&target.view, &set.inputs[3], set.width, set.height, GaussianVariant::Upsample}};
  }
  for (std::size_t p = 0; p < count; ++p) {
    const BlurPass& blur = passes[p];
    gpu::ColorAttachment attachment{*blur.into, gpu::LoadOp::Clear, {0, 0, 0, 0}};
    gpu::RenderPass pass = encoder.begin_render_pass({"layer gaussian axis", {attachment}});
    pass.set_viewport(0.0f, 0.0f, blur.width, blur.height, 0.0f, 1.0f);
    pass.set_pipeline(gaussian.variants[static_cast<std::size_t>(blur.variant)]);
    pass.set_bind_group(0, *blur.reads);
    pass.draw(3, 1, 0, 0);
    pass.end();
  }
}

}  // namespace tarn
