/*
 * Turns a premultiplied frame into straight alpha with one extra pass. ensure_alpha_conversion
 * decides whether a surface needs it, and build_alpha_conversion makes the layout, the pipeline
 * and then the texture the frame is drawn into. That texture, its view and the bind group that
 * reads it belong together, so create_composition_target replaces them as one, both at the start
 * and on resize. Each frame is drawn into the composition view first, and
 * encode_straight_alpha_pass then reads it into the surface's view.
 */
#include "tarn/render/surface_alpha.h"

#include <algorithm>
#include <vector>

#include "platform/gpu/descriptors.h"
#include "tarn/render/precompiled.h"
#include "tarn/render/shaders/stage_text.h"

namespace tarn {
namespace {

// Names no vertex buffers, which matches the pass: it binds none and draws three bare vertices.
gpu::RenderPipelineDescriptor straight_alpha_descriptor(const gpu::PipelineLayout& layout,
                                                        const gpu::ShaderModule& vertex,
                                                        const gpu::ShaderModule& fragment,
                                                        gpu::TextureFormat format) {
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "straight alpha";
  descriptor.layout = layout;
  descriptor.vertex.module = vertex;
  descriptor.fragment.module = fragment;
  // Replaced, not blended: the pass writes every pixel of the frame.
  descriptor.targets = {{format, std::nullopt, 0xF}};
  descriptor.topology = gpu::PrimitiveTopology::TriangleList;
  return descriptor;
}

gpu::RenderPipeline straight_alpha_pipeline(const gpu::Device& device,
                                            const gpu::PipelineLayout& layout,
                                            gpu::TextureFormat format) {
  // The modules come as vertex, then fragment. Missing modules and a pipeline that can't be built
  // from them both fall through to the stage texts.
  if (const std::optional<std::vector<gpu::ShaderModule>> modules =
          precompiled_modules(device, BlobSetName::StraightAlpha)) {
    if (std::optional<gpu::RenderPipeline> pipeline = build_precompiled_pipeline(
            device, straight_alpha_descriptor(layout, (*modules)[0], (*modules)[1], format),
            "straight alpha", kCompilingGlsl))
      return std::move(*pipeline);
  }
  return device.create_render_pipeline(straight_alpha_descriptor(
      layout, text_module(device, shaders::ShaderVariant::StraightAlphaVertex),
      text_module(device, shaders::ShaderVariant::StraightAlphaFragment), format));
}

}  // namespace

std::optional<AlphaConversion> ensure_alpha_conversion(
    const gpu::Device& device, bool transparent, const gpu::SurfaceConfiguration& configuration,
    gpu::TextureFormat target_format) {
  // A see-through window on a PreMultiplied surface gets none, as its frame can go to the surface
  // unchanged.
  if (!transparent || configuration.alpha_mode != gpu::CompositeAlphaMode::PostMultiplied)
    return std::nullopt;
  return build_alpha_conversion(device, target_format, configuration.width, configuration.height);
}

AlphaConversion build_alpha_conversion(const gpu::Device& device, gpu::TextureFormat target_format,
                                       std::uint32_t width, std::uint32_t height) {
  AlphaConversion conversion;
  // The format and the source layout must be set before create_composition_target, which reads
  // both from the conversion.
  conversion.target_format = target_format;
  conversion.source_layout = device.create_bind_group_layout(
      {"alpha source", {{0, gpu::ShaderStageBit::Fragment, gpu::BindingType::FloatTexture}}});
  // The pipeline's group 0 uses the same layout as the source group, so a group remade on resize
  // still fits the pipeline, which is not rebuilt.
  const gpu::PipelineLayout layout =
      device.create_pipeline_layout({"alpha conversion", {conversion.source_layout}});
  conversion.pipeline = straight_alpha_pipeline(device, layout, target_format);
  create_composition_target(device, conversion, width, height);
  return conversion;
}

void create_composition_target(const gpu::Device& device, AlphaConversion& conversion,
                               std::uint32_t width, std::uint32_t height) {
  // A texture can't have a side of zero, which a window may report while minimised: 0 × 600
  // becomes 1 × 600.
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  // RenderAttachment lets the frame be drawn into it, TextureBinding lets the last pass read it,
  // and CopySrc lets its pixels be copied out.
  gpu::Texture texture =
      device.create_texture({"premultiplied composition", width, height, conversion.target_format,
                             gpu::TextureUsageBit::CopySrc | gpu::TextureUsageBit::TextureBinding |
                                 gpu::TextureUsageBit::RenderAttachment});
  gpu::TextureView view = texture.create_view();
  // Binds the view while the local still holds it; the moves below hand the texture and the view
  // to the conversion.
  conversion.source = device.create_bind_group(
      {"alpha source", conversion.source_layout, {gpu::BindGroupEntry::of_view(0, view)}});
  conversion.composition = std::move(texture);
  conversion.composition_view = std::move(view);
  // Stores the raised sizes, the ones resize compares with.
  conversion.width = width;
  conversion.height = height;
}

void AlphaConversion::resize(const gpu::Device& device, std::uint32_t new_width,
                             std::uint32_t new_height) {
  // Both sides are raised to 1 before comparing, so a 0 × 0 request against a held 1 × 1 texture
  // returns here instead of making a new one each time.
  if (std::max(new_width, 1u) == width && std::max(new_height, 1u) == height) return;
  create_composition_target(device, *this, new_width, new_height);
}

void encode_straight_alpha_pass(const AlphaConversion& conversion, gpu::CommandEncoder& encoder,
                                const gpu::TextureView& frame_view) {
  // The old contents of the frame view are not loaded, since the draw replaces them all. The view
  // must not belong to the composition texture, which this pass reads.
  gpu::ColorAttachment attachment{frame_view, gpu::LoadOp::Clear, {0, 0, 0, 0}};
  gpu::RenderPass pass = encoder.begin_render_pass({"straight alpha", {attachment}});
  pass.set_pipeline(conversion.pipeline);
  pass.set_bind_group(0, conversion.source);
  // One triangle covers the whole frame, so there is no inner edge as with two.
  pass.draw(3, 1);
  pass.end();
}

}  // namespace tarn
