/*
 * Draws backdrop blurs: what is already in the target is copied, blurred through a pyramid of ever
 * smaller textures and drawn back inside the effect's shape. prepare_backdrops must run first in a
 * frame; it plans the blurs, sizes the shared pyramid and uploads the level records. draw_backdrop
 * then interrupts the render pass for one effect, copies, runs the down and up passes, resumes the
 * pass and composites. All blurs of a frame share one pyramid, one after another, while each has
 * its own slot in the uniform buffer. Copies and composite pipelines are kept per target format.
 */
#include "tarn/render/backdrop_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gpu/descriptors.h"
#include "tarn/render/classic_pipeline.h"
#include "tarn/render/pass.h"
#include "tarn/render/precompiled.h"
#include "tarn/render/renderer.h"
#include "tarn/render/shaders/stage_text.h"

namespace tarn {
namespace {

// The pyramid's textures, its pipelines' target and the placeholder share this format; a
// pipeline's target format has to match the attachment it draws into.
constexpr gpu::TextureFormat kLevelFormat = gpu::TextureFormat::Rgba16Float;

// The down and up pipelines differ only in their fragment module. The target has no blend state,
// so a pass replaces what its level held.
gpu::RenderPipelineDescriptor pyramid_descriptor(const gpu::PipelineLayout& layout,
                                                 const gpu::ShaderModule& vertex,
                                                 const gpu::ShaderModule& fragment) {
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "backdrop blur";
  descriptor.layout = layout;
  descriptor.vertex.module = vertex;
  descriptor.fragment.module = fragment;
  descriptor.targets = {{kLevelFormat, std::nullopt, 0xF}};
  descriptor.topology = gpu::PrimitiveTopology::TriangleList;
  return descriptor;
}

// The down and up pipelines from their precompiled programs; false when
// those may not be used here or one is refused.
bool build_precompiled_pyramid(const gpu::Device& device, BackdropBlurSet& set) {
  const std::optional<std::vector<gpu::ShaderModule>> modules =
      precompiled_modules(device, BlobSetName::BackdropBlur);
  if (!modules) return false;
  // The blob set's modules come in the order vertex, down, up; the vertex module serves both
  // pipelines.
  std::optional<gpu::RenderPipeline> down = build_precompiled_pipeline(
      device, pyramid_descriptor(set.pyramid_layout, (*modules)[0], (*modules)[1]), "backdrop blur",
      kCompilingGlsl);
  if (!down) return false;
  std::optional<gpu::RenderPipeline> up = build_precompiled_pipeline(
      device, pyramid_descriptor(set.pyramid_layout, (*modules)[0], (*modules)[2]), "backdrop blur",
      kCompilingGlsl);
  if (!up) return false;
  // The set is written only once both pipelines exist, so a failure leaves it untouched for
  // compile_pyramid to fill.
  set.down = std::move(*down);
  set.up = std::move(*up);
  return true;
}

void compile_pyramid(const gpu::Device& device, BackdropBlurSet& set) {
  const gpu::ShaderModule vertex = text_module(device, shaders::ShaderVariant::BackdropVertex);
  set.down = device.create_render_pipeline(pyramid_descriptor(
      set.pyramid_layout, vertex, text_module(device, shaders::ShaderVariant::BackdropDown)));
  set.up = device.create_render_pipeline(pyramid_descriptor(
      set.pyramid_layout, vertex, text_module(device, shaders::ShaderVariant::BackdropUp)));
}

void compile_composite_modules(const gpu::Device& device, BackdropBlurSet& set) {
  set.composite_vertex = text_module(device, shaders::ShaderVariant::BackdropCompositeVertex);
  set.composite_fragment = text_module(device, shaders::ShaderVariant::BackdropCompositeFragment);
  // Tells ensure_backdrop_composite that these modules are built from text and go straight to the
  // ordinary pipeline path.
  set.composite_precompiled = false;
}

// A level group: `src` over `fine`, with the record's 64-byte window.
gpu::BindGroup level_group(const gpu::Device& device, const BackdropBlurSet& set,
                           const gpu::TextureView& src, const gpu::TextureView& fine,
                           std::uint32_t slot, std::uint32_t record) {
  gpu::BindGroupEntry window = gpu::BindGroupEntry::of_buffer(3, set.levels);
  // The offset is fixed in the group, so each plan slot needs its own groups and drawing needs no
  // dynamic offsets. It has to meet the device's alignment for uniform offsets, which any change
  // to kBackdropLevelBytes must respect.
  window.offset = slot * kBackdropSlotBytes + record * kBackdropLevelBytes;
  window.size = 64;
  return device.create_bind_group(
      {"backdrop blur level",
       set.level_layout,
       {gpu::BindGroupEntry::of_view(0, src), gpu::BindGroupEntry::of_view(1, fine),
        gpu::BindGroupEntry::of_sampler(2, set.sampler), window}});
}

// The groups made here hold views of these very textures, so a change of size rebuilds textures
// and groups together.
BackdropPyramid make_pyramid(const gpu::Device& device, const BackdropBlurSet& set,
                             std::uint32_t width, std::uint32_t height) {
  BackdropPyramid pyramid;
  pyramid.width = width;
  pyramid.height = height;
  const gpu::TextureUsage usage =
      gpu::TextureUsageBit::TextureBinding | gpu::TextureUsageBit::RenderAttachment;
  for (std::uint32_t k = 0; k < kBackdropLevels; ++k) {
    // The shift can reach zero on a narrow pyramid, and a texture needs at least one texel a side.
    const std::uint32_t w = std::max(1u, width >> k);
    const std::uint32_t h = std::max(1u, height >> k);
    pyramid.down[k] = device.create_texture({"backdrop blur down", w, h, kLevelFormat, usage});
    pyramid.up[k] = device.create_texture({"backdrop blur up", w, h, kLevelFormat, usage});
    pyramid.down_views[k] = pyramid.down[k].create_view();
    pyramid.up_views[k] = pyramid.up[k].create_view();
  }
  for (std::uint32_t s = 0; s < kBackdropPlanSlots; ++s) {
    // Starts at 1 because level 0 reads the copied frame through the effect backdrop's
    // copy_groups, not another pyramid level.
    for (std::uint32_t k = 1; k < kBackdropLevels; ++k)
      pyramid.down_groups[s][k] =
          level_group(device, set, pyramid.down_views[k - 1], set.placeholder_view, s, k);
    for (std::uint32_t k = 0; k + 1 < kBackdropLevels; ++k) {
      // Two kinds of up group: up_a starts the way up from the coarsest down level in use, up_b
      // continues from the up level just written. With 5 levels, up_a covers 0 to 3 and up_b 0 to
      // 2, since no pass writes up level 4.
      pyramid.up_a[s][k] =
          level_group(device, set, pyramid.down_views[k + 1], pyramid.down_views[k], s, k);
      if (k + 2 < kBackdropLevels)
        pyramid.up_b[s][k] =
            level_group(device, set, pyramid.up_views[k + 1], pyramid.down_views[k], s, k);
    }
    // The composite samples the finished up level 0 with record 0 of the slot, whose place holds
    // the pyramid's origin and extent in frame pixels.
    gpu::BindGroupEntry window = gpu::BindGroupEntry::of_buffer(2, set.levels);
    window.offset = s * kBackdropSlotBytes;
    window.size = 64;
    pyramid.result[s] =
        device.create_bind_group({"backdrop blur result",
                                  set.result_layout,
                                  {gpu::BindGroupEntry::of_view(0, pyramid.up_views[0]),
                                   gpu::BindGroupEntry::of_sampler(1, set.sampler), window}});
  }
  return pyramid;
}

// Keeps a larger pyramid from earlier frames, within a cap of half the frame rounded up to 64 plus
// 64 more. For a frame side of 1000 the cap is 512 + 64 = 576: with 320 needed, a current 448
// stays and a current 1024 shrinks to 576. What is needed always wins over the cap.
std::uint32_t pyramid_side(std::uint32_t needed, std::uint32_t current, std::uint32_t frame) {
  const std::uint32_t half = (frame + 1) / 2;
  const std::uint32_t cap = (half + 63) / 64 * 64 + 64;
  return std::max(needed, std::min(current, cap));
}

std::uint32_t limited(float v, std::uint32_t side) {
  // Written as a negated comparison so that NaN gives 0 as well. The bounds are tested before the
  // cast because converting a negative or too large float to unsigned is undefined.
  if (!(v > 0.0f)) return 0;
  return v >= static_cast<float>(side) ? side : static_cast<std::uint32_t>(v);
}

// One pyramid pass into `view`, its scissor kept to the region and two
// texels more.
void encode_backdrop_level(gpu::CommandEncoder& encoder, const BackdropRun& run,
                           std::array<std::uint32_t, 2> size, const gpu::RenderPipeline& pipeline,
                           const gpu::TextureView& view, const gpu::BindGroup& group,
                           std::uint32_t level) {
  // The clear happens as the pass begins, before the scissor is set, so texels outside the scissor
  // hold zero instead of an earlier blur.
  gpu::ColorAttachment attachment{view, gpu::LoadOp::Clear, {0, 0, 0, 0}};
  gpu::RenderPass pass = encoder.begin_render_pass({"backdrop blur", {attachment}});
  const std::int64_t wl = std::max(1u, size[0] >> level);
  const std::int64_t hl = std::max(1u, size[1] >> level);
  // Frame pixels per texel: 2 at level 0, 4 at level 1, doubling with each level.
  const float step = static_cast<float>(1u << (level + 1));
  // Maps a frame range to texels with the margin added. At level 1, a region from 100 to 300 with
  // origin 64 gives floor(36 / 4) - 2 = 7 and ceil(236 / 4) + 2 = 61, a scissor 54 wide if the
  // level is that large. The clamps keep a inside the level and b above a, so the scissor is never
  // empty.
  auto span = [&](float lo, float hi, float origin, std::int64_t side) {
    std::int64_t a = static_cast<std::int64_t>(std::floor((lo - origin) / step)) - 2;
    a = std::clamp<std::int64_t>(a, 0, side - 1);
    std::int64_t b = static_cast<std::int64_t>(std::ceil((hi - origin) / step)) + 2;
    b = std::max(std::min(b, side), a + 1);
    return std::pair{a, b};
  };
  const auto [x0, x1] = span(run.plan.region.x, run.plan.region.z, run.plan.origin.x, wl);
  const auto [y0, y1] = span(run.plan.region.y, run.plan.region.w, run.plan.origin.y, hl);
  pass.set_scissor_rect(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                        static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0));
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  // The pipeline has no vertex buffers; the vertex stage makes the three corners itself.
  pass.draw(3, 1, 0, 0);
  pass.end();
}

}  // namespace

// Records 0 to 6 serve the pyramid levels in pyramid coordinates; record 7 serves the first down
// pass, which reads the frame copy and so needs frame coordinates.
std::array<BackdropLevel, 8> backdrop_level_records(const BackdropPlan& plan,
                                                    std::array<std::uint32_t, 2> size,
                                                    std::array<std::uint32_t, 2> frame) {
  // A level 0 texel spans two frame pixels a side, so a pyramid 512 wide covers 1024 pixels. With
  // origin 100, a region edge at 612 then becomes (612 - 100) / 1024 = 0.5.
  const float pw = 2.0f * static_cast<float>(size[0]);
  const float ph = 2.0f * static_cast<float>(size[1]);
  const float tw = static_cast<float>(frame[0]);
  const float th = static_cast<float>(frame[1]);
  const Vec4& r = plan.region;
  const Point& o = plan.origin;
  std::array<BackdropLevel, 8> records{};
  for (std::uint32_t k = 0; k < 7; ++k) {
    BackdropLevel& level = records[k];
    // The crossfade goes to record levels - 1, the one the first up pass reads; with 3 levels that
    // is record 2. The other levels get full weight.
    level.w = {plan.levels == k + 1 ? plan.crossfade : 1.0f, 0, 0, 0};
    level.region = {(r.x - o.x) / pw, (r.y - o.y) / ph, (r.z - o.x) / pw, (r.w - o.y) / ph};
    level.map = {1, 1, 0, 0};
    level.place = {o.x, o.y, pw, ph};
  }
  records[7].w = {1, 0, 0, 0};
  records[7].region = {r.x / tw, r.y / th, r.z / tw, r.w / th};
  // Scale and offset from pyramid to frame coordinates: u * pw / tw + o.x / tw.
  records[7].map = {pw / tw, ph / th, o.x / tw, o.y / th};
  records[7].place = {o.x, o.y, pw, ph};
  return records;
}

// The layouts come first because the pipelines and groups are made against them. No pyramid or
// composite pipeline is made here; those wait until the frame's size and target formats are known.
BackdropBlurSet create_backdrop_blur_set(const gpu::Device& device,
                                         const gpu::BindGroupLayout& uber_layout) {
  using gpu::ShaderStageBit;
  BackdropBlurSet set;
  set.level_layout = device.create_bind_group_layout(
      {"backdrop blur level",
       {{0, ShaderStageBit::Fragment, gpu::BindingType::FloatTexture},
        {1, ShaderStageBit::Fragment, gpu::BindingType::FloatTexture},
        {2, ShaderStageBit::Fragment, gpu::BindingType::Sampler},
        {3, ShaderStageBit::Fragment, gpu::BindingType::UniformBuffer}}});
  set.result_layout = device.create_bind_group_layout(
      {"backdrop blur result",
       {{0, ShaderStageBit::Fragment, gpu::BindingType::FloatTexture},
        {1, ShaderStageBit::Fragment, gpu::BindingType::Sampler},
        {2, ShaderStageBit::Fragment, gpu::BindingType::UniformBuffer}}});
  set.pyramid_layout = device.create_pipeline_layout({"backdrop blur", {set.level_layout}});
  if (!build_precompiled_pyramid(device, set)) compile_pyramid(device, set);
  if (const std::optional<std::vector<gpu::ShaderModule>> modules =
          precompiled_modules(device, BlobSetName::BackdropBlurComposite)) {
    set.composite_vertex = (*modules)[0];
    set.composite_fragment = (*modules)[1];
    set.composite_precompiled = true;
  } else {
    compile_composite_modules(device, set);
  }
  // Group 0 keeps the uber pipelines' layout, so draw_backdrop can bind the same main or layer
  // group here as group 0.
  set.composite_layout =
      device.create_pipeline_layout({"backdrop blur composite", {uber_layout, set.result_layout}});
  set.sampler = device.create_sampler({"backdrop blur", true});
  // Down passes have no finer level to mix in, yet the level layout demands a texture at binding
  // 1; this one fills the place.
  set.placeholder = device.create_texture(
      {"backdrop blur stand-in", 1, 1, kLevelFormat, gpu::TextureUsageBit::TextureBinding});
  set.placeholder_view = set.placeholder.create_view();
  set.levels =
      device.create_buffer({"backdrop blur levels", kBackdropPlanSlots * kBackdropSlotBytes,
                            gpu::BufferUsageBit::Uniform | gpu::BufferUsageBit::CopyDst, false});
  return set;
}

// Keeps one frame-sized copy target per format, made anew when the size changes.
void Renderer::ensure_effect_backdrop(const gpu::Device& gpu_device, gpu::TextureFormat wanted,
                                      std::uint32_t width, std::uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  auto found = std::ranges::find(effect_backdrops, wanted, &EffectBackdrop::format);
  if (found != effect_backdrops.end() && found->texture.width() == width &&
      found->texture.height() == height)
    return;
  EffectBackdrop made;
  made.format = wanted;
  made.texture = gpu_device.create_texture({"effect backdrop", width, height, wanted,
                                            gpu::TextureUsageBit::CopyDst |
                                                gpu::TextureUsageBit::TextureBinding |
                                                gpu::TextureUsageBit::RenderAttachment});
  made.view = made.texture.create_view();
  // Replacing the whole entry also drops its copy_groups, which pointed at the old texture;
  // add_copy_groups then sees them as invalid and builds new ones.
  if (found != effect_backdrops.end()) {
    *found = std::move(made);
  } else {
    effect_backdrops.push_back(std::move(made));
  }
  add_copy_groups(gpu_device);
}

void Renderer::add_copy_groups(const gpu::Device& gpu_device) {
  // Effects that sample the backdrop without blurring it can need the textures before any blur set
  // exists. prepare_backdrops calls this again once it has made the set.
  if (!backdrop) return;
  for (EffectBackdrop& effect : effect_backdrops) {
    // Testing slot 0 is enough, as the slots of an entry are filled together.
    if (effect.copy_groups[0].valid()) continue;
    for (std::uint32_t s = 0; s < kBackdropPlanSlots; ++s)
      effect.copy_groups[s] =
          level_group(gpu_device, *backdrop, effect.view, backdrop->placeholder_view, s, 7);
  }
}

// Needs the blur set to exist. A format already served returns at once, so calling it every frame
// is cheap.
void Renderer::ensure_backdrop_composite(const gpu::Device& gpu_device, gpu::TextureFormat wanted) {
  if (std::ranges::find(backdrop->composites, wanted,
                        &std::pair<gpu::TextureFormat, gpu::RenderPipeline>::first) !=
      backdrop->composites.end())
    return;
  // A function rather than a value: when the precompiled pipeline is refused,
  // compile_composite_modules replaces the modules, and the second call must pick up the new ones.
  const auto descriptor = [&] {
    gpu::RenderPipelineDescriptor made;
    made.label = "backdrop blur composite";
    made.layout = backdrop->composite_layout;
    made.vertex.module = backdrop->composite_vertex;
    made.buffers = {uber_instance_layout()};
    made.fragment.module = backdrop->composite_fragment;
    made.targets = {{wanted, gpu::premultiplied_blend(), 0xF}};
    made.topology = gpu::PrimitiveTopology::TriangleStrip;
    return made;
  };
  if (backdrop->composite_precompiled) {
    if (std::optional<gpu::RenderPipeline> pipeline = build_precompiled_pipeline(
            gpu_device, descriptor(), "backdrop blur composite", kCompilingGlsl)) {
      backdrop->composites.emplace_back(wanted, std::move(*pipeline));
      return;
    }
    // Also clears composite_precompiled, so later formats skip the precompiled attempt.
    compile_composite_modules(gpu_device, *backdrop);
  }
  backdrop->composites.emplace_back(wanted, gpu_device.create_render_pipeline(descriptor()));
}

// The first four backdrop records of the frame get a plan slot each; the
// pyramid grows only when a plan needs it.
void Renderer::prepare_backdrops(const gpu::Device& gpu_device, std::uint32_t width,
                                 std::uint32_t height) {
  const bool any_target = std::ranges::any_of(
      layers.slots, [](const std::optional<LayerTarget>& slot) { return slot.has_value(); });
  upload.backdrop_present = std::ranges::any_of(tables.effects, [](const EffectRecord& e) {
    return e.instance.params.x != 0.0f || kind_of(e.instance) == InstanceKind::BackdropBlur;
  });
  // Layers are drawn in Rgba16Float, so that format is left out of the served ones and added when
  // a layer target exists. A format may come up twice; the steps used here then return early.
  auto each_format = [&](auto&& step) {
    step(format);
    for (const auto& [served, pipeline] : pipelines.formats)
      if (served != gpu::TextureFormat::Rgba16Float) step(served);
    if (any_target) step(gpu::TextureFormat::Rgba16Float);
  };
  if (upload.backdrop_present)
    each_format(
        [&](gpu::TextureFormat f) { ensure_effect_backdrop(gpu_device, f, width, height); });
  // Comes before the early return below, so a frame without blurs leaves no old plan for
  // draw_backdrop to find.
  if (backdrop) backdrop->plans.clear();
  const bool blurs = std::ranges::any_of(tables.effects, [](const EffectRecord& e) {
    return kind_of(e.instance) == InstanceKind::BackdropBlur;
  });
  if (width == 0 || height == 0 || !blurs) return;
  if (!backdrop) {
    backdrop = create_backdrop_blur_set(gpu_device, pipelines.group_layout);
    // The effect backdrops were made above while there was no blur set, so their groups are still
    // missing.
    add_copy_groups(gpu_device);
  }
  each_format([&](gpu::TextureFormat f) { ensure_backdrop_composite(gpu_device, f); });
  // The sides needed never fall below 64, however small the blurred regions are.
  std::array<std::uint32_t, 2> needed{64, 64};
  for (const EffectRecord& effect : tables.effects) {
    if (kind_of(effect.instance) != InstanceKind::BackdropBlur) continue;
    // Blurs past the last slot get no plan; draw_backdrop finds no run for their index and draws
    // nothing.
    if (backdrop->plans.size() == kBackdropPlanSlots) break;
    const std::optional<BackdropPlan> plan = plan_backdrop_blur(effect.instance, width, height);
    if (!plan) continue;
    // The slot is the plan's position, so slots run from 0 without gaps and the upload can stop
    // after the last one used.
    backdrop->plans.push_back(
        {*plan, static_cast<std::uint32_t>(backdrop->plans.size()), effect.index});
    needed = {std::max(needed[0], plan->width), std::max(needed[1], plan->height)};
  }
  if (backdrop->plans.empty()) return;
  const std::uint32_t current_w = backdrop->pyramid ? backdrop->pyramid->width : 0;
  const std::uint32_t current_h = backdrop->pyramid ? backdrop->pyramid->height : 0;
  const std::uint32_t side_w = pyramid_side(needed[0], current_w, width);
  const std::uint32_t side_h = pyramid_side(needed[1], current_h, height);
  if (side_w != current_w || side_h != current_h)
    backdrop->pyramid = make_pyramid(gpu_device, *backdrop, side_w, side_h);
  std::array<std::byte, kBackdropPlanSlots * kBackdropSlotBytes> block{};
  for (const BackdropRun& run : backdrop->plans) {
    // Uses the sides chosen above, not the plan's own, since a pyramid kept from earlier may be
    // larger than this plan needs and the coordinates depend on its real size.
    const std::array<BackdropLevel, 8> records =
        backdrop_level_records(run.plan, {side_w, side_h}, {width, height});
    for (std::size_t k = 0; k < records.size(); ++k)
      std::memcpy(block.data() + run.slot * kBackdropSlotBytes + k * kBackdropLevelBytes,
                  &records[k], sizeof(BackdropLevel));
  }
  // One write carries every blur's records for the frame, which is why each plan reads its own
  // slot.
  upload.belt->write_buffer(backdrop->levels, 0,
                            std::span(block).first(backdrop->plans.size() * kBackdropSlotBytes));
}

// A texture copy can't be recorded inside a render pass, so the open one ends here; resume_pass
// must follow before anything more is drawn to the target.
void end_pass_for_copy(FramePass& pass, const EffectBackdrop& effect, bool layer) {
  pass.pass.end();
  pass.state = PassState::Ended;
  if (!layer) return;
  // A layer may cover only part of the frame-sized texture. Clearing it keeps the blur from
  // picking up an earlier copy around the layer's edges.
  gpu::ColorAttachment clear{effect.view, gpu::LoadOp::Clear, {0, 0, 0, 0}};
  pass.encoder->begin_render_pass({"backdrop clear", {clear}}).end();
}

void resume_pass(FramePass& pass, bool layer, const TargetPlace& place) {
  // Load keeps what was drawn before the interruption. A new pass carries over no viewport,
  // scissor or bindings, so the viewport is set here and the rest by whoever draws next.
  gpu::ColorAttachment resume{pass.target_view, gpu::LoadOp::Load, {0, 0, 0, 0}};
  pass.pass = pass.encoder->begin_render_pass({layer ? "isolated group" : "frame", {resume}});
  pass.state = PassState::Owned;
  pass.pass.set_viewport(0.0f, 0.0f, static_cast<float>(place.width),
                         static_cast<float>(place.height), 0.0f, 1.0f);
}

void Renderer::draw_backdrop(FramePass& pass, gpu::TextureFormat target_format,
                             const EffectRecord& record, std::optional<std::uint32_t> layer) {
  const std::uint32_t index = record.index;
  const Instance& r = record.instance;
  // Every return up to the end of the pass below leaves the pass open and untouched, so a blur
  // that can't be drawn is simply left out.
  if (!backdrop || !backdrop->pyramid) return;
  const auto run = std::ranges::find(backdrop->plans, index, &BackdropRun::index);
  const auto effect = std::ranges::find(effect_backdrops, target_format, &EffectBackdrop::format);
  if (run == backdrop->plans.end() || effect == effect_backdrops.end() ||
      !effect->copy_groups[run->slot].valid())
    return;
  const TargetPlace place = target_place(*this, layer);
  const float ox = place.x;
  const float oy = place.y;
  const std::uint32_t sw = place.width;
  const std::uint32_t sh = place.height;
  // The visible box is the clip met with the rect, rounded outwards and moved to target pixels. A
  // rect from 10.4 to 30.6 inside its clip, with the target at 0, gives 10 to 31.
  const std::uint32_t vx0 = limited(std::floor(std::max(r.clip.x, r.rect.x)) - ox, sw);
  const std::uint32_t vy0 = limited(std::floor(std::max(r.clip.y, r.rect.y)) - oy, sh);
  const std::uint32_t vx1 = limited(std::ceil(std::min(r.clip.z, r.rect.x + r.rect.z)) - ox, sw);
  const std::uint32_t vy1 = limited(std::ceil(std::min(r.clip.w, r.rect.y + r.rect.w)) - oy, sh);
  if (vx1 <= vx0 || vy1 <= vy0) return;
  // The pass can be ended and reopened only when it is owned and its encoder is at hand, and the
  // copy needs a target created with CopySrc.
  if (pass.state != PassState::Owned || pass.encoder == nullptr ||
      !pass.target.usage().has(gpu::TextureUsageBit::CopySrc))
    return;
  gpu::CommandEncoder& encoder = *pass.encoder;
  end_pass_for_copy(pass, *effect, layer.has_value());
  const BackdropPlan& plan = run->plan;
  const float cox = std::ceil(ox);
  const float coy = std::ceil(oy);
  // A tap held on the region's edge reads half a pixel beyond it, as the
  // CPU's does: one pixel more is copied on each side.
  const float lx = std::max({0.0f, cox, std::floor(plan.region.x) - 1.0f});
  // The copy keeps frame coordinates in the destination and subtracts the target's origin in the
  // source. With a layer at 100 and a region starting at 120.5, lx is 119: texel 19 of the layer
  // goes to texel 119. The lower bound at cox keeps that subtraction from going negative.
  const float ly = std::max({0.0f, coy, std::floor(plan.region.y) - 1.0f});
  const float hx = std::min({std::ceil(plan.region.z) + 1.0f,
                             ox + static_cast<float>(std::min(pass.target.width(), sw)),
                             static_cast<float>(effect->texture.width())});
  const float hy = std::min({std::ceil(plan.region.w) + 1.0f,
                             oy + static_cast<float>(std::min(pass.target.height(), sh)),
                             static_cast<float>(effect->texture.height())});
  // A region wholly outside the target copies nothing, and a zero or negative extent must not
  // reach the casts.
  if (hx > lx && hy > ly) {
    encoder.copy_texture_to_texture(
        {pass.target, static_cast<std::uint32_t>(lx - cox), static_cast<std::uint32_t>(ly - coy)},
        {effect->texture, static_cast<std::uint32_t>(lx), static_cast<std::uint32_t>(ly)},
        {static_cast<std::uint32_t>(hx - lx), static_cast<std::uint32_t>(hy - ly)});
  }
  const BackdropPyramid& pyramid = *backdrop->pyramid;
  const std::array<std::uint32_t, 2> size{pyramid.width, pyramid.height};
  const std::uint32_t s = run->slot;
  // The passes below need at least one level, as top - 1 is unsigned, and a top within the
  // pyramid. For 3 levels there are four down passes, 0 to 3, and three up passes, 2 to 0.
  const std::uint32_t top = plan.levels;
  encode_backdrop_level(encoder, *run, size, backdrop->down, pyramid.down_views[0],
                        effect->copy_groups[s], 0);
  for (std::uint32_t k = 1; k <= top; ++k)
    encode_backdrop_level(encoder, *run, size, backdrop->down, pyramid.down_views[k],
                          pyramid.down_groups[s][k], k);
  // The first up pass reads the coarsest down level and is the one whose record carries the
  // crossfade.
  encode_backdrop_level(encoder, *run, size, backdrop->up, pyramid.up_views[top - 1],
                        pyramid.up_a[s][top - 1], top - 1);
  // Counts down without wrapping: top 4 gives k = 2, 1, 0, and top 1 gives no pass at all. The
  // order matters, since each pass reads the up level written just before.
  for (std::uint32_t k = top - 1; k-- > 0;)
    encode_backdrop_level(encoder, *run, size, backdrop->up, pyramid.up_views[k],
                          pyramid.up_b[s][k], k);
  resume_pass(pass, layer.has_value(), place);
  const ScissorRect whole{0, 0, pass.target_width, pass.target_height};
  ScissorRect visible{vx0, vy0, vx1 - vx0, vy1 - vy0};
  // The far edges are held at or above the near ones, so boxes that don't meet give a width of 0
  // instead of wrapping round.
  if (pass.scissor) {
    const std::uint32_t x0 = std::max(visible.x, pass.scissor->x);
    const std::uint32_t y0 = std::max(visible.y, pass.scissor->y);
    const std::uint32_t x1 =
        std::max(x0, std::min(visible.x + visible.width, pass.scissor->x + pass.scissor->width));
    const std::uint32_t y1 =
        std::max(y0, std::min(visible.y + visible.height, pass.scissor->y + pass.scissor->height));
    visible = {x0, y0, x1 - x0, y1 - y0};
  }
  if (visible.width > 0 && visible.height > 0) {
    pass.set_scissor(visible);
    const auto composite =
        std::ranges::find(backdrop->composites, target_format,
                          &std::pair<gpu::TextureFormat, gpu::RenderPipeline>::first);
    // Group 0 has to match the target: a layer binds its own content group, the frame the main
    // one.
    if (composite != backdrop->composites.end()) {
      pass.pass.set_pipeline(composite->second);
      pass.pass.set_bind_group(0, layer && layers.slots[*layer]
                                      ? layers.slots[*layer]->content_group
                                      : pipelines.main_group);
      pass.pass.set_bind_group(1, pyramid.result[s]);
      pass.pass.set_vertex_buffer(0, instances.buffer);
      // The effect's index is the first instance, so the four-vertex strip takes its shape from
      // this effect's record in the shared instance buffer.
      pass.pass.draw(4, 1, 0, index);
    }
  }
  // The resumed pass starts without the scissor set before the interruption, so one is set here
  // even when nothing was composited.
  pass.set_scissor(pass.scissor.value_or(whole));
}

}  // namespace tarn
