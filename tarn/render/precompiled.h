#pragma once

// The build-time SPIR-V of the renderer's shaders stands where the
// precompiled programs would: a pipeline is built from its blob set first
// when the device takes precompiled programs and TARN_DISABLE_DXBC does not
// ask for every pipeline from its text; a blob set built from other text, or
// one the device refuses, is printed once and the owner takes its fallback.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/descriptors.h"
#include "platform/gpu/objects.h"
#include "tarn/render/shaders/stage_text.h"

namespace tarn {

// One program of a blob set: SPIR-V built ahead of time, handed to the
// device as it stands.
struct PrecompiledShader {
  std::span<const std::uint32_t> spirv;
  std::string_view entry_point;
  gpu::ShaderStage stage = gpu::ShaderStage::Vertex;
  // The stage text the program was built from, and its digest then.
  std::string_view text;
  std::string_view digest;
};

// The pipelines that carry precompiled programs.
enum class BlobSetName : std::uint8_t {
  Uber,
  SubpixelUber,
  PinnedUber0,
  PinnedUber1,
  PinnedUber2,
  LayerGaussian,
  BackdropBlur,
  BackdropBlurComposite,
  StraightAlpha,
};

// A pipeline's programs, vertex first, under its label (the label of its
// modules and of every line printed about it).
struct BlobSet {
  std::string_view label;
  std::vector<PrecompiledShader> shaders;
  // Each program's digest is checked against its text before it is used.
  bool digest_compared = false;
};

[[nodiscard]] BlobSet blob_set(BlobSetName name);
[[nodiscard]] BlobSetName pinned_blob_set(std::uint32_t kind);

// The device was made with precompiled programs and TARN_DISABLE_DXBC is
// off; read afresh at every build.
[[nodiscard]] bool dxbc_available(const gpu::Device& device);

// The digest of `source` equals `stored`; otherwise prints "tarn: the
// precompiled SPIR-V {label} shader was built from other GLSL (…)".
[[nodiscard]] bool wgsl_digest_matches(std::string_view source, std::string_view stored,
                                       std::string_view label);

// One module per program, in the set's order, each labelled `label`.
std::vector<gpu::ShaderModule> create_passthrough_modules(const gpu::Device& device,
                                                          const BlobSet& set,
                                                          std::string_view label);

// The modules of `name` when its programs may be used here: the gate, then
// the digests where the set compares them. None means the owner takes its
// fallback.
std::optional<std::vector<gpu::ShaderModule>> precompiled_modules(const gpu::Device& device,
                                                                  BlobSetName name);
std::optional<std::vector<gpu::ShaderModule>> precompiled_modules(const gpu::Device& device,
                                                                  const BlobSet& set);

// The stage's GLSL, as the run-time compiler is handed it.
[[nodiscard]] std::string stage_glsl(shaders::ShaderVariant variant);

// The stage as a module compiled from its GLSL now: every owner's
// fallback.
gpu::ShaderModule text_module(const gpu::Device& device, shaders::ShaderVariant variant);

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

// The owners' fallbacks, as their lines print them.
inline constexpr std::string_view kCompilingGlsl = "compiling GLSL";
inline constexpr std::string_view kGeneralShaderDraws = "the general shader draws that kind";

// Test seam: later builds of `name` see its programs as a stale build or
// a damaged one would leave them, so tests can show each owner degrade as
// its line says while frames still draw.
enum class BlobFault : std::uint8_t {
  None,
  // Every digest of the set is of other text.
  StaleDigest,
  // The last program has one word changed: the device refuses it.
  ChangedWord,
};
void plant_blob_fault(BlobSetName name, BlobFault fault);

// Test seam: later compiles of `variant`'s text fail, as a driver whose
// compiler refuses it would, so the owners' last fallbacks can be shown.
void plant_failing_text(shaders::ShaderVariant variant, bool failing);

}  // namespace tarn
