/*
 * Puts together sets of ahead-of-time SPIR-V programs and turns them into shader modules and
 * pipelines, with an empty optional telling the caller to fall back. Each request builds its set
 * afresh from the blob table and the stage texts, then applies the fault planted for that name.
 * Modules are made only after the device gate and, for sets that ask for it, a digest comparison.
 * Planted faults and failing texts are process-wide atomics, so they affect only sets and texts
 * read after the store.
 */
#include "tarn/render/precompiled.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

#include "base/env_flag.h"
#include "tarn/render/gpu_errors.h"
#include "tarn/render/shaders/text_digest.h"

namespace tarn {
namespace {

using shaders::ShaderVariant;

// One slot per BlobSetName value, since the name is cast straight to an index: StraightAlpha is 8,
// the last of 9. A further name needs a larger count or its index falls past the end.
constexpr std::size_t kBlobSets = 9;

struct BlobSetRow {
  std::string_view label;
  std::vector<ShaderVariant> programs;
  // When false, precompiled_modules uses the programs without hashing their texts.
  bool digest_compared;
};

// The blob table: the programs of each set in the order its pipelines
// take them. The outline variant's vertex program is shared by the uber,
// subpixel and pinned sets.
BlobSetRow blob_set_row(BlobSetName name) {
  switch (name) {
    case BlobSetName::Uber:
      return {"uber", {ShaderVariant::ZephrelVertex, ShaderVariant::ZephrelFragment}, false};
    case BlobSetName::SubpixelUber:
      return {
          "subpixel uber", {ShaderVariant::ZephrelVertex, ShaderVariant::SubpixelFragment}, false};
    case BlobSetName::PinnedUber0:
      return {"pinned uber", {ShaderVariant::ZephrelVertex, ShaderVariant::PinnedFragment0}, false};
    case BlobSetName::PinnedUber1:
      return {"pinned uber", {ShaderVariant::ZephrelVertex, ShaderVariant::PinnedFragment1}, false};
    case BlobSetName::PinnedUber2:
      return {"pinned uber", {ShaderVariant::ZephrelVertex, ShaderVariant::PinnedFragment2}, false};
    case BlobSetName::LayerGaussian:
      // The one vertex program comes first, so the module for GaussianFragment0 is at index 1 and
      // the one for GaussianFragment4 at index 5.
      return {"layer gaussian",
              {ShaderVariant::GaussianVertex, ShaderVariant::GaussianFragment0,
               ShaderVariant::GaussianFragment1, ShaderVariant::GaussianFragment2,
               ShaderVariant::GaussianFragment3, ShaderVariant::GaussianFragment4},
              true};
    case BlobSetName::BackdropBlur:
      return {
          "backdrop blur",
          {ShaderVariant::BackdropVertex, ShaderVariant::BackdropDown, ShaderVariant::BackdropUp},
          true};
    case BlobSetName::BackdropBlurComposite:
      return {"backdrop blur composite",
              {ShaderVariant::BackdropCompositeVertex, ShaderVariant::BackdropCompositeFragment},
              true};
    case BlobSetName::StraightAlpha:
      return {"straight alpha",
              {ShaderVariant::StraightAlphaVertex, ShaderVariant::StraightAlphaFragment},
              true};
  }
  // Reached only by a value that is none of the enumerators; the row then has no label and no
  // programs.
  return {};
}

std::array<std::atomic<BlobFault>, kBlobSets> planted_faults{};

// Variants index this array directly, so one numbered after StraightAlphaFragment would fall
// outside it.
constexpr std::size_t kStages = static_cast<std::size_t>(ShaderVariant::StraightAlphaFragment) + 1;
std::array<std::atomic<bool>, kStages> failing_texts{};

// The planted copies of damaged programs, by the program they copy: made
// once and kept for the process, as the table's programs are.
std::span<const std::uint32_t> changed_word_copy(std::span<const std::uint32_t> spirv) {
  static std::mutex lock;
  // Allocated and never destroyed, so spans handed out stay valid even while statics are torn down
  // at exit. Map nodes do not move, so later insertions leave earlier copies in place.
  static auto& copies = *new std::map<const std::uint32_t*, std::vector<std::uint32_t>>;
  std::lock_guard guard(lock);
  // Keyed by the program's address, so sets sharing a program share its copy. The word is flipped
  // only on insertion, because a second XOR would restore it: 0x07230203 becomes 0x07DC0203, and
  // flipping again gives 0x07230203 back.
  auto [copy, made] = copies.try_emplace(spirv.data(), spirv.begin(), spirv.end());
  // The magic number: no reader takes the program for SPIR-V.
  if (made) copy->second[0] ^= 0x00FF0000u;
  return copy->second;
}

void apply_fault(BlobSet& set, BlobFault fault) {
  // Static because each shader's digest is only a view, which must outlive this call.
  static const std::string kOtherText = shaders::text_digest("");
  switch (fault) {
    case BlobFault::None:
      return;
    case BlobFault::StaleDigest:
      // Takes effect only through sets with digest_compared; for the others precompiled_modules
      // never reads the digest.
      for (PrecompiledShader& shader : set.shaders)
        shader.digest = kOtherText;
      return;
    case BlobFault::ChangedWord:
      // Only this set's view is redirected. The stage table keeps its words, so other sets using
      // the same program are untouched.
      set.shaders.back().spirv = changed_word_copy(set.shaders.back().spirv);
      return;
  }
}

}  // namespace

BlobSet blob_set(BlobSetName name) {
  const BlobSetRow row = blob_set_row(name);
  BlobSet set{row.label, {}, row.digest_compared};
  for (ShaderVariant variant : row.programs) {
    const shaders::StageText& stage = shaders::stage_text(variant);
    set.shaders.push_back({stage.spirv, stage.entry_point, stage.stage, stage.text, stage.digest});
  }
  // Applied last, once the programs are in place, because a fault rewrites entries of the finished
  // list.
  apply_fault(set, planted_faults[static_cast<std::size_t>(name)].load());
  return set;
}

BlobSetName pinned_blob_set(std::uint32_t kind) {
  constexpr std::array kPinned = {BlobSetName::PinnedUber0, BlobSetName::PinnedUber1,
                                  BlobSetName::PinnedUber2};
  // A kind of 3 or more throws std::out_of_range, so callers check the range first, as
  // build_pinned_uber_pipeline does.
  return kPinned.at(kind);
}

void plant_blob_fault(BlobSetName name, BlobFault fault) {
  planted_faults[static_cast<std::size_t>(name)].store(fault);
}

bool dxbc_available(const gpu::Device& device) {
  return device.features().has(gpu::FeatureBit::PrecompiledShaders) &&
         !base::env_flag_on("TARN_DISABLE_DXBC");
}

bool wgsl_digest_matches(std::string_view source, std::string_view stored, std::string_view label) {
  const std::string computed = shaders::text_digest(source);
  if (computed == stored) return true;
  // The views need not end in a null character, so each is printed with an explicit length, which
  // printf takes as an int.
  std::fprintf(stderr,
               "tarn: the precompiled SPIR-V %.*s shader was built from other GLSL (blake3 %.*s, "
               "now %s); compiling GLSL. Rebuild it with `cmake --build <build folder> --target "
               "tarn_render_shaders`\n",
               static_cast<int>(label.size()), label.data(), static_cast<int>(stored.size()),
               stored.data(), computed.c_str());
  return false;
}

std::vector<gpu::ShaderModule> create_passthrough_modules(const gpu::Device& device,
                                                          const BlobSet& set,
                                                          std::string_view label) {
  std::vector<gpu::ShaderModule> modules;
  for (const PrecompiledShader& shader : set.shaders) {
    modules.push_back(device.create_shader_module(
        {std::string(label), shader.stage, std::string(shader.entry_point),
         gpu::SpirvSource{{shader.spirv.begin(), shader.spirv.end()}}}));
  }
  return modules;
}

std::optional<std::vector<gpu::ShaderModule>> precompiled_modules(const gpu::Device& device,
                                                                  BlobSetName name) {
  return precompiled_modules(device, blob_set(name));
}

std::optional<std::vector<gpu::ShaderModule>> precompiled_modules(const gpu::Device& device,
                                                                  const BlobSet& set) {
  // The gate comes before the digests, so a device that cannot use the programs costs no hashing
  // and prints no mismatch.
  if (!dxbc_available(device)) return std::nullopt;
  if (set.digest_compared) {
    // The first mismatch rejects the whole set before any module exists, so a pipeline never mixes
    // programs from current and outdated texts, and at most one line is printed per call.
    for (const PrecompiledShader& shader : set.shaders)
      if (!wgsl_digest_matches(shader.text, shader.digest, set.label)) return std::nullopt;
  }
  return create_passthrough_modules(device, set, set.label);
}

void plant_failing_text(shaders::ShaderVariant variant, bool failing) {
  failing_texts[static_cast<std::size_t>(variant)].store(failing);
}

std::string stage_glsl(shaders::ShaderVariant variant) {
  std::string text(shaders::stage_text(variant).text);
  // The text is a private copy, so the stage table stays as it was. The leading newline puts the
  // directive on a line of its own, whatever the text ends with.
  if (failing_texts[static_cast<std::size_t>(variant)].load())
    text += "\n#error refused by the stand-in driver\n";
  return text;
}

gpu::ShaderModule text_module(const gpu::Device& device, shaders::ShaderVariant variant) {
  const shaders::StageText& stage = shaders::stage_text(variant);
  return device.create_shader_module({std::string(stage.label), stage.stage,
                                      std::string(stage.entry_point),
                                      gpu::GlslSource{stage_glsl(variant)}});
}

std::optional<gpu::RenderPipeline> build_precompiled_pipeline(
    const gpu::Device& device, const gpu::RenderPipelineDescriptor& descriptor,
    std::string_view label, std::string_view fallback) {
  gpu::RenderPipeline pipeline;
  // The error scopes decide success, not the object returned: the lambda fills `pipeline` by
  // reference, and it is handed out only if neither scope caught an error.
  const std::optional<gpu::Error> error = capture_pipeline_errors(
      device, [&] { pipeline = device.create_render_pipeline(descriptor); });
  if (!error) return pipeline;
  std::fprintf(stderr, "tarn: the precompiled %.*s shader was refused (%s); %.*s\n",
               static_cast<int>(label.size()), label.data(), gpu_error_text(*error).c_str(),
               static_cast<int>(fallback.size()), fallback.data());
  return std::nullopt;
}

}  // namespace tarn
