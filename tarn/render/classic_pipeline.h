#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gpu/descriptors.h"
#include "platform/gpu/objects.h"
#include "platform/gpu/types.h"

namespace tarn {

// The uber shader's bind group 0: the globals, the glyph atlas page, the
// image page (or layer texture) and the target's projection.
gpu::BindGroupLayout create_uber_bind_group_layout(const gpu::Device& device);

struct ClassicPipeline {
  gpu::ShaderModule vertex;
  gpu::ShaderModule fragment;
  gpu::RenderPipeline pipeline;
};

// The plain uber pipeline "uber", compiled from its GLSL texts: instances of
// 128 bytes stepped per instance, premultiplied blending, a triangle strip
// of four vertices per instance. No error capture of its own: failures
// reach the device's uncaptured-error report.
ClassicPipeline create_classic_pipeline(const gpu::Device& device,
                                        const gpu::PipelineLayout& layout,
                                        gpu::TextureFormat format, std::string_view vertex_entry);

// Instances of 128 bytes stepped per instance: seven four-float fields and
// the four fade words.
gpu::VertexBufferLayout uber_instance_layout();

// Premultiplied source-over, or additive for what plus-lighter layers hold.
enum class UberBlend : std::uint8_t { Premultiplied, Additive };

// The uber pipeline "uber" on modules already compiled: one target of
// `format`, four vertices an instance.
gpu::RenderPipelineDescriptor uber_pipeline_descriptor(const gpu::PipelineLayout& layout,
                                                       const gpu::ShaderModule& vertex,
                                                       const gpu::ShaderModule& fragment,
                                                       gpu::TextureFormat format,
                                                       UberBlend blend = UberBlend::Premultiplied);

// The uber pipeline description for another target format, on modules
// already compiled.
gpu::RenderPipeline create_uber_pipeline(const gpu::Device& device,
                                         const gpu::PipelineLayout& layout,
                                         const gpu::ShaderModule& vertex,
                                         const gpu::ShaderModule& fragment,
                                         gpu::TextureFormat format,
                                         UberBlend blend = UberBlend::Premultiplied);

}  // namespace tarn
