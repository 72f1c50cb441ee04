/*
 * Shaders and helpers for tests that draw a single quad. quad_pipeline compiles the vertex shader
 * with a chosen fragment shader and keeps the bind group layout that the caller's uniform must
 * fit. buffer_with fills the buffers for the rectangle and the colour.
 */
#pragma once

#include <array>
#include <cstring>
#include <span>

#include "platform/gpu/descriptors.h"
#include "testing/shared_gpu.h"

namespace gpu::testing_fixture {

// A quad from an instance's clip-space rectangle (x0, y0, x1, y1), filled
// with one uniform colour: the least pipeline that exercises a layout, a
// group, a vertex buffer and a strip.
inline constexpr const char* kQuadVertex = R"(#version 450
layout(location = 0) in vec4 rect;
void main() {
  vec2 corner = vec2(gl_VertexIndex & 1, gl_VertexIndex >> 1);
  gl_Position = vec4(mix(rect.xy, rect.zw, corner), 0.0, 1.0);
}
)";

// Set 0, binding 0 has to match the entry in quad_pipeline's group layout.
inline constexpr const char* kColourFragment = R"(#version 450
layout(set = 0, binding = 0) uniform Colour { vec4 colour; };
layout(location = 0) out vec4 result;
void main() { result = colour; }
)";

// Writes how far into its pixel the sample lies: 0.5 in red and green at a pixel's centre. It
// reads no uniform, yet works with the same layout.
inline constexpr const char* kPixelCentreFragment = R"(#version 450
layout(location = 0) out vec4 result;
void main() { result = vec4(fract(gl_FragCoord.xy), 0.0, 1.0); }
)";

// group_layout is kept because the caller makes its bind group from it.
struct QuadPipeline {
  BindGroupLayout group_layout;
  PipelineLayout layout;
  RenderPipeline pipeline;
};

inline ShaderModule glsl_module(const Device& device, ShaderStage stage, const char* text,
                                const char* entry) {
  return device.create_shader_module({"fixture", stage, entry, GlslSource{text}});
}

inline QuadPipeline quad_pipeline(const Device& device, TextureFormat format,
                                  const char* fragment = kColourFragment) {
  QuadPipeline quad;
  quad.group_layout = device.create_bind_group_layout(
      {"colour", {{0, ShaderStageBit::Fragment, BindingType::UniformBuffer}}});
  quad.layout = device.create_pipeline_layout({"quad", {quad.group_layout}});
  RenderPipelineDescriptor descriptor;
  descriptor.label = "quad";
  descriptor.layout = quad.layout;
  descriptor.vertex.module = glsl_module(device, ShaderStage::Vertex, kQuadVertex, "vs");
  // 16 bytes, four floats, for each instance: every vertex of a quad sees the same rectangle.
  descriptor.buffers = {{16, true, {{VertexFormat::Float32x4, 0, 0}}}};
  descriptor.fragment.module = glsl_module(device, ShaderStage::Fragment, fragment, "fs");
  // Over a target cleared to zero, premultiplied blending leaves the source colour unchanged. 0xF
  // writes all four channels.
  descriptor.targets = {{format, premultiplied_blend(), 0xF}};
  // Vertices 0 to 3 give the corners (0,0), (1,0), (0,1), (1,1), which as a strip make two
  // triangles.
  descriptor.topology = PrimitiveTopology::TriangleStrip;
  quad.pipeline = device.create_render_pipeline(descriptor);
  return quad;
}

inline Buffer buffer_with(const Device& device, BufferUsage usage, std::span<const float> values) {
  // Created already mapped, so the values are copied without a queue. The buffer must be unmapped
  // before the GPU uses it.
  Buffer buffer = device.create_buffer({"fixture", values.size_bytes(), usage, true});
  std::memcpy(buffer.mapped_range().data(), values.data(), values.size_bytes());
  buffer.unmap();
  return buffer;
}

}  // namespace gpu::testing_fixture
