#pragma once

// Frosted glass: a backdrop blur record shows a blurred copy of what was
// drawn behind it in the same target. At each planned record the pass
// ends, the target is copied into the effect backdrop, a dual-filter
// pyramid blurs the record's region, and the pass resumes to draw the
// result inside the record's rounded rect.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gpu/objects.h"
#include "platform/gpu/types.h"
#include "tarn/render/backdrop_plan.h"
#include "tarn/render/pass.h"

namespace tarn {

inline constexpr std::uint32_t kBackdropLevels = 7;
inline constexpr std::uint32_t kBackdropPlanSlots = 4;
inline constexpr std::uint64_t kBackdropSlotBytes = 2048;
inline constexpr std::uint64_t kBackdropLevelBytes = 256;

// One `Level` uniform record: 64 bytes read of each 256.
struct BackdropLevel {
  std::array<float, 4> w{};
  std::array<float, 4> region{};
  std::array<float, 4> map{};
  std::array<float, 4> place{};
};

// The eight level records of plan slot `slot` for a pyramid of `size`
// level 0 texels in a frame of `frame` pixels.
std::array<BackdropLevel, 8> backdrop_level_records(const BackdropPlan& plan,
                                                    std::array<std::uint32_t, 2> size,
                                                    std::array<std::uint32_t, 2> frame);

// Both chains of the pyramid, one texture a level, with the groups each
// pass of each plan slot reads.
struct BackdropPyramid {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::array<gpu::Texture, kBackdropLevels> down;
  std::array<gpu::Texture, kBackdropLevels> up;
  std::array<gpu::TextureView, kBackdropLevels> down_views;
  std::array<gpu::TextureView, kBackdropLevels> up_views;
  // By slot, then level: down k (1..6) reads down k - 1; up A of k reads
  // down k + 1 over down k, up B of k (0..4) up k + 1 over down k.
  std::array<std::array<gpu::BindGroup, kBackdropLevels>, kBackdropPlanSlots> down_groups;
  std::array<std::array<gpu::BindGroup, kBackdropLevels>, kBackdropPlanSlots> up_a;
  std::array<std::array<gpu::BindGroup, kBackdropLevels>, kBackdropPlanSlots> up_b;
  std::array<gpu::BindGroup, kBackdropPlanSlots> result;
};

// A planned record of this frame.
struct BackdropRun {
  BackdropPlan plan;
  std::uint32_t slot = 0;
  std::uint32_t index = 0;
};

// A frame-size copy of a target of one format, the pyramid's source.
struct EffectBackdrop {
  gpu::TextureFormat format = gpu::TextureFormat::Bgra8Unorm;
  gpu::Texture texture;
  gpu::TextureView view;
  // The first down pass's group per plan slot, once the set exists.
  std::array<gpu::BindGroup, kBackdropPlanSlots> copy_groups;
};

// Ends an Owned pass so that its target can be copied into `effect`; a
// layer's effect backdrop is cleared first, so that what lies beyond the
// layer reads transparent.
void end_pass_for_copy(FramePass& pass, const EffectBackdrop& effect, bool layer);
// Begins the pass again on its target, keeping what it holds.
void resume_pass(FramePass& pass, bool layer, const TargetPlace& place);

struct BackdropBlurSet {
  gpu::BindGroupLayout level_layout;
  gpu::BindGroupLayout result_layout;
  gpu::PipelineLayout pyramid_layout;
  gpu::RenderPipeline down;
  gpu::RenderPipeline up;
  gpu::ShaderModule composite_vertex;
  gpu::ShaderModule composite_fragment;
  // The composite modules are its precompiled programs: a pipeline the
  // device refuses turns them into the compiled text.
  bool composite_precompiled = false;
  gpu::PipelineLayout composite_layout;
  std::vector<std::pair<gpu::TextureFormat, gpu::RenderPipeline>> composites;
  gpu::Sampler sampler;
  gpu::Texture placeholder;
  gpu::TextureView placeholder_view;
  gpu::Buffer levels;
  std::optional<BackdropPyramid> pyramid;
  std::vector<BackdropRun> plans;
};

BackdropBlurSet create_backdrop_blur_set(const gpu::Device& device,
                                         const gpu::BindGroupLayout& uber_layout);

}  // namespace tarn
