/*
 * Draws video entries as quads, with one pipeline for each pair of target format and blend. The
 * primary format's pipeline is made with the renderer, other formats are added through add_format,
 * and the additive one for dissolves through ensure_dissolve. These must run before drawing,
 * because draw_with_format only looks pipelines up and stops the program when one is missing. All
 * pipelines share one bind group layout, so an entry's group fits whichever is chosen.
 */
#include "tarn/render/surface_renderer.h"

#include <algorithm>
#include <string>

#include "base/fatal.h"
#include "tarn/render/shaders/stage_text.h"

namespace tarn {
namespace {

// Uses the embedded SPIR-V directly, with no fallback to the GLSL text. The label, the entry name
// and the words are copied into the descriptor.
gpu::ShaderModule video_module(const gpu::Device& device, shaders::ShaderVariant variant) {
  const shaders::StageText& stage = shaders::stage_text(variant);
  return device.create_shader_module({std::string(stage.label), stage.stage,
                                      std::string(stage.entry_point),
                                      gpu::SpirvSource{{stage.spirv.begin(), stage.spirv.end()}}});
}

gpu::BlendState blend_of(VideoBlend blend) {
  if (blend == VideoBlend::Picture) return gpu::premultiplied_blend();
  // Adds layers without dimming what is already there. Alphas of 0.25 and 0.75 drawn onto a
  // cleared target sum to 1, where the premultiplied blend would leave 0.75 + 0.25 × 0.25 =
  // 0.8125.
  const gpu::BlendComponent additive{gpu::BlendFactor::One, gpu::BlendFactor::One,
                                     gpu::BlendOperation::Add};
  return {additive, additive};
}

}  // namespace

// The binding numbers are a contract with the video shaders and with each entry's group: a change
// here needs the same change in both.
gpu::BindGroupLayout create_video_layout(const gpu::Device& device) {
  using gpu::ShaderStageBit;
  return device.create_bind_group_layout(
      {"video",
       {{0, ShaderStageBit::Vertex | ShaderStageBit::Fragment, gpu::BindingType::UniformBuffer},
        {1, ShaderStageBit::Fragment, gpu::BindingType::FloatTexture},
        {2, ShaderStageBit::Fragment, gpu::BindingType::FloatTexture},
        {3, ShaderStageBit::Fragment, gpu::BindingType::Sampler}}});
}

gpu::RenderPipeline create_video_pipeline(const gpu::Device& device,
                                          const gpu::BindGroupLayout& layout,
                                          gpu::TextureFormat format, VideoBlend blend) {
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "video";
  descriptor.layout = device.create_pipeline_layout({"video", {layout}});
  descriptor.vertex.module = video_module(device, shaders::ShaderVariant::VideoVertex);
  descriptor.fragment.module = video_module(device, shaders::ShaderVariant::VideoFragment);
  descriptor.targets = {{format, blend_of(blend), 0xF}};
  descriptor.topology = gpu::PrimitiveTopology::TriangleStrip;
  return device.create_render_pipeline(descriptor);
}

std::unique_ptr<SurfaceRenderer> SurfaceRenderer::make(const gpu::Device& device,
                                                       gpu::TextureFormat format) {
  gpu::BindGroupLayout layout = create_video_layout(device);
  // The pipeline is made from the layout before the layout is moved into the renderer below.
  gpu::RenderPipeline picture = create_video_pipeline(device, layout, format, VideoBlend::Picture);
  return build(device, format, std::move(layout), std::move(picture));
}

void SurfaceRenderer::add_format(gpu::TextureFormat format) {
  using Listed = decltype(formats_)::value_type;
  // Asking again for a listed format, or for the primary one, does nothing, so callers may repeat
  // the call without a second compile.
  if (format == primary_ || std::ranges::find(formats_, format, &Listed::first) != formats_.end())
    return;
  formats_.emplace_back(format,
                        create_video_pipeline(device_, layout_, format, VideoBlend::Picture));
}

void SurfaceRenderer::ensure_dissolve() {
  constexpr gpu::TextureFormat kDissolveFormat = gpu::TextureFormat::Rgba16Float;
  // Returns early once the pipeline exists, so repeated calls cost only this test.
  if (dissolve_ && dissolve_->first == kDissolveFormat) return;
  dissolve_.emplace(kDissolveFormat,
                    create_video_pipeline(device_, layout_, kDissolveFormat, VideoBlend::Dissolve));
}

void SurfaceRenderer::draw_with_format(gpu::RenderPass& pass, std::size_t index,
                                       gpu::TextureFormat format, bool dissolve) {
  if (index >= entries.size()) base::fatal("a video entry past the frame's entries");
  SurfaceEntry& entry = entries[index];
  entry.drawn = true;
  // The dissolve flag is tested before the format, because the two kinds differ in blend and not
  // only in target: a dissolve never falls back to a picture pipeline, even if the formats match.
  const gpu::RenderPipeline* pipeline = &picture_;
  if (dissolve) {
    // The lines after each of these checks dereference what was checked, so they rely on fatal not
    // returning.
    if (!dissolve_) base::fatal("prepared dissolve surface");
    if (dissolve_->first != format) base::fatal("a dissolve surface drawn into another format");
    pipeline = &dissolve_->second;
  } else if (format != primary_) {
    const auto listed = std::ranges::find(formats_, format, &decltype(formats_)::value_type::first);
    if (listed == formats_.end()) base::fatal("SurfaceRenderer::add_format first");
    // The pointer is used only within this call, so a later add_format may move the list's
    // elements.
    pipeline = &listed->second;
  }
  pass.set_pipeline(*pipeline);
  pass.set_bind_group(0, entry.group);
  // Four vertices of a strip make the two triangles of one quad. No vertex buffer is bound, so the
  // placement comes from the entry's group and the vertex index.
  pass.draw(4, 1, 0, 0);
}

}  // namespace tarn
