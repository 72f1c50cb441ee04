/*
 * Builds the uber render pipeline: the bindings its shaders see, the instance layout they read and
 * the fixed state around them. create_classic_pipeline compiles the two classic stages and goes
 * through create_uber_pipeline, which also takes modules compiled elsewhere. The fixed state is
 * set in uber_pipeline_descriptor alone, so a change there reaches both paths.
 */
#include "tarn/render/classic_pipeline.h"

#include <string>

#include "platform/gpu/descriptors.h"
#include "tarn/render/shaders/stage_text.h"

namespace tarn {

namespace {

using gpu::ShaderStageBit;

// The label, entry name and text are passed on as owned strings, so the descriptor does not depend
// on the views.
gpu::ShaderModule compile_stage(const gpu::Device& device, shaders::ShaderVariant variant,
                                std::string_view entry) {
  const shaders::StageText& stage = shaders::stage_text(variant);
  return device.create_shader_module({std::string(stage.label), stage.stage, std::string(entry),
                                      gpu::GlslSource{std::string(stage.text)}});
}

}  // namespace

// Locations 0 to 6 sit 16 bytes apart and end at 112, where the four integer words fill the stride
// to 128. Offsets, locations and stride must change together with the instance data and the shader
// inputs.
gpu::VertexBufferLayout uber_instance_layout() {
  gpu::VertexBufferLayout layout{128, true, {}};
  for (std::uint32_t location = 0; location < 7; ++location) {
    layout.attributes.push_back({gpu::VertexFormat::Float32x4, location * 16, location});
  }
  layout.attributes.push_back({gpu::VertexFormat::Uint32x4, 112, 7});
  return layout;
}

gpu::BindGroupLayout create_uber_bind_group_layout(const gpu::Device& device) {
  gpu::ShaderStages both = ShaderStageBit::Vertex | ShaderStageBit::Fragment;
  return device.create_bind_group_layout(
      {"uber",
       {{0, both, gpu::BindingType::UniformBuffer},
        {1, ShaderStageBit::Fragment, gpu::BindingType::FloatTexture},
        {2, ShaderStageBit::Fragment, gpu::BindingType::FloatTexture},
        {3, both, gpu::BindingType::UniformBuffer}}});
}

ClassicPipeline create_classic_pipeline(const gpu::Device& device,
                                        const gpu::PipelineLayout& layout,
                                        gpu::TextureFormat format, std::string_view vertex_entry) {
  ClassicPipeline classic;
  // The classic text has one vertex stage; another entry name makes an
  // invalid module, whose pipeline then fails like any other.
  classic.vertex = vertex_entry == "vs"
                       ? compile_stage(device, shaders::ShaderVariant::ClassicVertex, vertex_entry)
                       : gpu::ShaderModule();
  classic.fragment = compile_stage(device, shaders::ShaderVariant::ClassicFragment, "fs");
  // The modules stay in the result beside the pipeline, so they can go to create_uber_pipeline
  // again for another format.
  classic.pipeline = create_uber_pipeline(device, layout, classic.vertex, classic.fragment, format);
  return classic;
}

gpu::RenderPipelineDescriptor uber_pipeline_descriptor(const gpu::PipelineLayout& layout,
                                                       const gpu::ShaderModule& vertex,
                                                       const gpu::ShaderModule& fragment,
                                                       gpu::TextureFormat format, UberBlend blend) {
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "uber";
  descriptor.layout = layout;
  descriptor.vertex.module = vertex;
  // The one buffer steps per instance, so the four vertices of a strip read the same values and
  // the vertex stage has to tell the corners apart by itself.
  descriptor.buffers = {uber_instance_layout()};
  descriptor.fragment.module = fragment;
  gpu::BlendState blending = gpu::premultiplied_blend();
  if (blend == UberBlend::Additive) {
    // Source and destination are summed in colour and alpha alike: 0.25 drawn over 0.5 gives 0.75.
    const gpu::BlendComponent sum{gpu::BlendFactor::One, gpu::BlendFactor::One,
                                  gpu::BlendOperation::Add};
    blending = {sum, sum};
  }
  descriptor.targets = {{format, blending, 0xF}};
  descriptor.topology = gpu::PrimitiveTopology::TriangleStrip;
  descriptor.front_face = gpu::FrontFace::Ccw;
  // With culling off, a quad shows whichever way its corners wind.
  descriptor.cull_mode = gpu::CullMode::None;
  return descriptor;
}

gpu::RenderPipeline create_uber_pipeline(const gpu::Device& device,
                                         const gpu::PipelineLayout& layout,
                                         const gpu::ShaderModule& vertex,
                                         const gpu::ShaderModule& fragment,
                                         gpu::TextureFormat format, UberBlend blend) {
  return device.create_render_pipeline(
      uber_pipeline_descriptor(layout, vertex, fragment, format, blend));
}

}  // namespace tarn
