#pragma once

// The outline variant of the uber shader: the renderer's one attempt at it
// while its pipelines are made, the decision table that attempt runs
// through, and what the variant brings beside its main pipeline (the
// outline records' texture and the pipeline that fills glyph masks into
// the atlas).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu/objects.h"
#include "platform/gpu/types.h"
#include "tarn/render/growable_buffer.h"

namespace tarn {

inline constexpr std::uint32_t kOutlineTextureWidth = 1024;

struct ZephrelParts {
  // "glyph outlines": four u32 a texel, 1024 texels a row.
  gpu::Texture outlines;
  // "atlas fill": the variant's modules into one R8 target, unblended.
  gpu::RenderPipeline atlas_fill;
  // "atlas fill projection", and the four page projections it is copied
  // from ("atlas fill projections").
  gpu::Buffer fill_projection;
  gpu::Buffer fill_projections;
  gpu::BindGroup fill_group;
  GrowableBuffer fill_instances;
};

// The renderer's one decision about the outline variant.
enum class ZephrelKind : std::uint8_t { Undecided, Ready, Unavailable };
struct ZephrelState {
  ZephrelKind kind = ZephrelKind::Undecided;
  // Ready only: compiled from its text rather than taken precompiled.
  bool compiled = false;
  // Ready only.
  std::optional<ZephrelParts> parts;
};

// What is offered to the state: a request to attempt, or an attempt's
// outcome.
enum class ZephrelOfferKind : std::uint8_t { Attempt, Ready, Failure };
struct ZephrelOffer {
  ZephrelOfferKind kind = ZephrelOfferKind::Attempt;
  bool compiled = false;  // Ready
  std::string reason;     // Failure
};

enum class ZephrelActionKind : std::uint8_t { Attempt, Report };
struct ZephrelAction {
  ZephrelActionKind kind = ZephrelActionKind::Attempt;
  std::string reason;  // Report
};

// The table: an undecided state attempts on request, takes a result and
// reports a failure; a decided state drops whatever it is offered.
std::vector<ZephrelAction> set_zephrel_state(ZephrelState& state, const ZephrelOffer& offer);

// The variant's main parts, when an attempt built them.
struct ZephrelMain {
  gpu::BindGroupLayout group_layout;
  gpu::PipelineLayout layout;
  gpu::ShaderModule vertex;
  gpu::ShaderModule fragment;
  gpu::RenderPipeline uber;
};

// Group 0 of the variant: the classic four bindings and the outline
// records at binding 4.
gpu::BindGroupLayout create_zephrel_bind_group_layout(const gpu::Device& device);

// Offers `offer` to the state and carries out its actions: an attempt
// builds the variant (precompiled first, then from its text under two
// error scopes); a failure prints "tarn: glyphs can't draw from outlines
// here ({reason}); text draws from the atlas alone". The main parts when
// this call built them. The atlas-fill resources beside them are made by
// the caller, which holds the uniforms they bind.
std::optional<ZephrelMain> try_zephrel(const gpu::Device& device, gpu::TextureFormat format,
                                       ZephrelState& state, const ZephrelOffer& offer);

// The "atlas fill" pipeline on the variant's modules.
gpu::RenderPipeline create_atlas_fill_pipeline(const gpu::Device& device, const ZephrelMain& main);

}  // namespace tarn
