#pragma once

// The build-time SPIR-V of the renderer's shaders stands where the
// precompiled programs would: tried first, unless TARN_DISABLE_DXBC asks
// for every pipeline from its text; a refusal is printed once and the
// owner takes its fallback.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gpu/descriptors.h"
#include "platform/gpu/objects.h"
#include "tarn/render/shaders/stage_text.h"

namespace tarn {

// A driver that refuses a stage, as tests stand it in: the stage's blob
// reaches the device with a wrong first word, or its text with a line
// that does not compile, so the refusal takes the device's own error path.
enum class StageFault : std::uint8_t { None, RefusedBlob, FailingText };
void set_stage_fault(shaders::ShaderVariant variant, StageFault fault);

// TARN_DISABLE_DXBC is off: precompiled programs may be tried. Read afresh
// at every build.
[[nodiscard]] bool precompiled_allowed();

// The stage's GLSL text, as the run-time compiler is handed it.
std::string stage_glsl(shaders::ShaderVariant variant);

// The stage as a module: its build-time SPIR-V, or, `from_text`, its GLSL
// compiled now.
gpu::ShaderModule stage_module(const gpu::Device& device, shaders::ShaderVariant variant,
                               bool from_text);

// Runs `build` between a validation and an internal error scope; the
// internal scope's error first, else the validation scope's.
template <class Build>
std::optional<gpu::Error> capture_pipeline_errors(const gpu::Device& device, Build&& build) {
  device.push_error_scope(gpu::ErrorFilter::Validation);
  device.push_error_scope(gpu::ErrorFilter::Internal);
  build();
  std::optional<gpu::Error> internal = device.pop_error_scope();
  std::optional<gpu::Error> validation = device.pop_error_scope();
  return internal ? internal : validation;
}

// The pipeline of `descriptor` on the precompiled modules it names, or
// none: its refusal prints "tarn: the precompiled {label} shader was
// refused ({error}); {fallback}".
std::optional<gpu::RenderPipeline> build_precompiled_pipeline(
    const gpu::Device& device, const gpu::RenderPipelineDescriptor& descriptor,
    std::string_view label, std::string_view fallback);

}  // namespace tarn
