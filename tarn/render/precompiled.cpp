#include "tarn/render/precompiled.h"

#include <cstdio>

#include "base/env_flag.h"
#include "tarn/render/gpu_errors.h"

namespace tarn {

bool precompiled_allowed() {
  return !base::env_flag_on("TARN_DISABLE_DXBC");
}

gpu::ShaderModule stage_module(const gpu::Device& device, shaders::ShaderVariant variant,
                               bool from_text) {
  const shaders::StageText& stage = shaders::stage_text(variant);
  gpu::ShaderModuleDescriptor descriptor{std::string(stage.label), stage.stage,
                                         std::string(stage.entry_point), gpu::SpirvSource{}};
  if (from_text) {
    descriptor.source = gpu::GlslSource{std::string(stage.text)};
  } else {
    descriptor.source = gpu::SpirvSource{{stage.spirv.begin(), stage.spirv.end()}};
  }
  return device.create_shader_module(descriptor);
}

std::optional<gpu::RenderPipeline> build_precompiled_pipeline(
    const gpu::Device& device, const gpu::RenderPipelineDescriptor& descriptor,
    std::string_view label, std::string_view fallback) {
  gpu::RenderPipeline pipeline;
  const std::optional<gpu::Error> error = capture_pipeline_errors(
      device, [&] { pipeline = device.create_render_pipeline(descriptor); });
  if (!error) return pipeline;
  std::fprintf(stderr, "tarn: the precompiled %.*s shader was refused (%s); %.*s\n",
               static_cast<int>(label.size()), label.data(), gpu_error_text(*error).c_str(),
               static_cast<int>(fallback.size()), fallback.data());
  return std::nullopt;
}

}  // namespace tarn
