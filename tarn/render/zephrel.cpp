/*
 * Settles once whether glyphs can be drawn from outlines, and builds the modules and pipelines for
 * it. try_zephrel puts an offer to set_zephrel_state, carries out the action that comes back and
 * offers the attempt's outcome to the same table, until no action is left. A state that is already
 * decided yields no action, so later calls build nothing and return none.
 * create_atlas_fill_pipeline takes its layout and modules from a ZephrelMain that an attempt has
 * filled.
 */
#include "tarn/render/zephrel.h"

#include <cstdio>

#include "platform/gpu/descriptors.h"
#include "tarn/render/classic_pipeline.h"
#include "tarn/render/gpu_errors.h"
#include "tarn/render/precompiled.h"

namespace tarn {
namespace {

using gpu::ShaderStageBit;
using shaders::ShaderVariant;

// Reads the layout and both modules out of main, so they must be set before this is called.
gpu::RenderPipelineDescriptor uber_descriptor(const ZephrelMain& main, gpu::TextureFormat format) {
  return uber_pipeline_descriptor(main.layout, main.vertex, main.fragment, format);
}

// Modules and pipeline compiled from the texts now.
void build_from_text(const gpu::Device& device, ZephrelMain& main, gpu::TextureFormat format) {
  main.vertex = text_module(device, ShaderVariant::ZephrelVertex);
  main.fragment = text_module(device, ShaderVariant::ZephrelFragment);
  main.uber = device.create_render_pipeline(uber_descriptor(main, format));
}

// One attempt: its outcome, and the parts it built.
ZephrelOffer attempt(const gpu::Device& device, gpu::TextureFormat format,
                     std::optional<ZephrelMain>& built) {
  ZephrelMain main;
  main.group_layout = create_zephrel_bind_group_layout(device);
  main.layout = device.create_pipeline_layout({"", {main.group_layout}});
  if (std::optional<std::vector<gpu::ShaderModule>> modules =
          precompiled_modules(device, BlobSetName::Uber)) {
    main.vertex = (*modules)[0];
    main.fragment = (*modules)[1];
    // Failing here is not yet a failed attempt: control falls through to the texts, whose modules
    // replace these two, and only an error there gives a Failure.
    if (std::optional<gpu::RenderPipeline> pipeline = build_precompiled_pipeline(
            device, uber_descriptor(main, format), "uber", kCompilingGlsl)) {
      main.uber = std::move(*pipeline);
      built = std::move(main);
      return {ZephrelOfferKind::Ready, false, {}};
    }
  }
  const std::optional<gpu::Error> error =
      capture_pipeline_errors(device, [&] { build_from_text(device, main, format); });
  if (error) return {ZephrelOfferKind::Failure, false, gpu_error_text(*error)};
  built = std::move(main);
  return {ZephrelOfferKind::Ready, true, {}};
}

}  // namespace

std::vector<ZephrelAction> set_zephrel_state(ZephrelState& state, const ZephrelOffer& offer) {
  if (state.kind != ZephrelKind::Undecided) return {};
  switch (offer.kind) {
    case ZephrelOfferKind::Attempt:
      // The state stays Undecided here; otherwise the test at the top would drop the outcome of
      // the very attempt being asked for.
      return {{ZephrelActionKind::Attempt, {}}};
    case ZephrelOfferKind::Ready:
      state.kind = ZephrelKind::Ready;
      state.compiled = offer.compiled;
      return {};
    case ZephrelOfferKind::Failure:
      state.kind = ZephrelKind::Unavailable;
      return {{ZephrelActionKind::Report, offer.reason}};
  }
  return {};
}

gpu::BindGroupLayout create_zephrel_bind_group_layout(const gpu::Device& device) {
  const gpu::ShaderStages both = ShaderStageBit::Vertex | ShaderStageBit::Fragment;
  // Uniforms are visible to both stages, textures to the fragment stage alone. Slots and types
  // have to agree with the shader modules and with the bind groups made from this layout.
  return device.create_bind_group_layout(
      {"",
       {{0, both, gpu::BindingType::UniformBuffer},
        {1, ShaderStageBit::Fragment, gpu::BindingType::FloatTexture},
        {2, ShaderStageBit::Fragment, gpu::BindingType::FloatTexture},
        {3, both, gpu::BindingType::UniformBuffer},
        {4, ShaderStageBit::Fragment, gpu::BindingType::UintTexture}}});
}

std::optional<ZephrelMain> try_zephrel(const gpu::Device& device, gpu::TextureFormat format,
                                       ZephrelState& state, const ZephrelOffer& offer) {
  std::optional<ZephrelMain> built;
  std::vector<ZephrelAction> actions = set_zephrel_state(state, offer);
  // Runs at most one attempt: its outcome is Ready, which yields no action, or Failure, which
  // yields a single Report, and a Report adds nothing to the list.
  while (!actions.empty()) {
    const ZephrelAction action = std::move(actions.back());
    actions.pop_back();
    if (action.kind == ZephrelActionKind::Report) {
      std::fprintf(stderr,
                   "tarn: glyphs can't draw from outlines here (%s); text draws from the atlas "
                   "alone\n",
                   action.reason.c_str());
      continue;
    }
    const ZephrelOffer outcome = attempt(device, format, built);
    if (outcome.kind != ZephrelOfferKind::Ready) built.reset();
    for (ZephrelAction& next : set_zephrel_state(state, outcome))
      actions.push_back(std::move(next));
  }
  return built;
}

gpu::RenderPipeline create_atlas_fill_pipeline(const gpu::Device& device, const ZephrelMain& main) {
  // The main pipeline's descriptor supplies the layout and modules; the label and the target list
  // are then replaced.
  gpu::RenderPipelineDescriptor descriptor = uber_descriptor(main, gpu::TextureFormat::R8Unorm);
  descriptor.label = "atlas fill";
  // Each drawn texel replaces the page's value.
  descriptor.targets = {{gpu::TextureFormat::R8Unorm, std::nullopt, 0xF}};
  return device.create_render_pipeline(descriptor);
}

}  // namespace tarn
