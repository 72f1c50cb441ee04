#include "tarn/render/precompiled.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <vector>

#include "base/env_flag.h"
#include "tarn/render/gpu_errors.h"

namespace tarn {
namespace {

constexpr std::size_t kStageCount =
    static_cast<std::size_t>(shaders::ShaderVariant::PinnedFragment2) + 1;
std::array<std::atomic<StageFault>, kStageCount> stage_faults{};

StageFault stage_fault(shaders::ShaderVariant variant) {
  return stage_faults[static_cast<std::size_t>(variant)].load(std::memory_order_relaxed);
}

}  // namespace

void set_stage_fault(shaders::ShaderVariant variant, StageFault fault) {
  stage_faults[static_cast<std::size_t>(variant)].store(fault, std::memory_order_relaxed);
}

bool precompiled_allowed() {
  return !base::env_flag_on("TARN_DISABLE_DXBC");
}

std::string stage_glsl(shaders::ShaderVariant variant) {
  std::string text(shaders::stage_text(variant).text);
  if (stage_fault(variant) == StageFault::FailingText)
    text += "\n#error refused by the stand-in driver\n";
  return text;
}

gpu::ShaderModule stage_module(const gpu::Device& device, shaders::ShaderVariant variant,
                               bool from_text) {
  const shaders::StageText& stage = shaders::stage_text(variant);
  gpu::ShaderModuleDescriptor descriptor{std::string(stage.label), stage.stage,
                                         std::string(stage.entry_point), gpu::SpirvSource{}};
  if (from_text) {
    descriptor.source = gpu::GlslSource{stage_glsl(variant)};
  } else {
    std::vector<std::uint32_t> words(stage.spirv.begin(), stage.spirv.end());
    if (stage_fault(variant) == StageFault::RefusedBlob && !words.empty()) words.front() = 0;
    descriptor.source = gpu::SpirvSource{std::move(words)};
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
