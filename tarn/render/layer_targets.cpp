#include "tarn/render/layer_targets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "platform/gpu/descriptors.h"
#include "tarn/render/classic_pipeline.h"
#include "tarn/render/gpu_errors.h"
#include "tarn/render/pass.h"
#include "tarn/render/renderer.h"

namespace tarn {
namespace {

using render::LayerAssignment;
using render::LayerPlacement;
using render::LayerScope;
using render::PlanOp;
using render::PlanStep;

constexpr gpu::TextureFormat kLayerFormat = gpu::TextureFormat::Rgba16Float;

std::string_view layer_consequence(LayerPipelineKind kind) {
  switch (kind) {
    case LayerPipelineKind::Content:
      return "isolated layers draw straight into their parent, without their opacity, blur, clip "
             "or turn";
    case LayerPipelineKind::PlusLighter:
      return "plus-lighter layers draw source-over";
    case LayerPipelineKind::Blur:
      break;
  }
  return "layers draw unblurred";
}

template <class T>
T swap_remove(std::vector<T>& list, std::size_t at) {
  T taken = std::move(list[at]);
  if (at + 1 != list.size()) list[at] = std::move(list.back());
  list.pop_back();
  return taken;
}

std::uint64_t pool_cost(const std::vector<LayerTarget>& pool) {
  std::uint64_t total = 0;
  for (const LayerTarget& target : pool)
    total += target.cost();
  return total;
}

void evict_least_recent(std::vector<LayerTarget>& pool) {
  const auto oldest = std::ranges::min_element(pool, {}, &LayerTarget::last_used);
  swap_remove(pool, static_cast<std::size_t>(oldest - pool.begin()));
}

void trim_pool(std::vector<LayerTarget>& pool, std::uint64_t limit) {
  while (!pool.empty() && pool_cost(pool) > limit)
    evict_least_recent(pool);
}

bool has_target(const LayerState& layers, std::size_t slot) {
  return slot < layers.slots.size() && layers.slots[slot].has_value();
}

// The composite record that draws a target into its parent.
Instance composite_record(const LayerScope& scope, const LayerAssignment& assigned,
                          const LayerTarget& target) {
  Instance record;
  record.rect = assigned.region;
  if (assigned.placement == LayerPlacement::Rendering) record.radii = scope.hole;
  record.fill = {0.0f, 0.0f, 0.0f, scope.opacity};
  if (scope.turned) record.border = {0.0f, scope.angle, scope.pivot_x, scope.pivot_y};
  record.params = {scope.plus_lighter ? 1.0f : 0.0f, 8.0f, 0.0f, 0.0f};
  const bool resized = std::fabs(target.rendered_width - assigned.region.z) > 0.5f ||
                       std::fabs(target.rendered_height - assigned.region.w) > 0.5f;
  if (assigned.placement == LayerPlacement::Claimed && resized)
    record.uv = {0.0f, 0.0f, target.rendered_width, target.rendered_height};
  record.clip = scope.clip;
  record.fade = scope.fade;
  return record;
}

// "tarn: a pipeline the GPU refused ({error}); {consequence}": the slot
// stays Failed and the layers degrade as the line says.
void report_refused_layer_pipeline(LayerPipelineKind kind, const std::string& error) {
  std::fprintf(stderr, "tarn: a pipeline the GPU refused (%s); %s\n", error.c_str(),
               std::string(layer_consequence(kind)).c_str());
}

}  // namespace

std::uint64_t LayerTarget::cost() const {
  const std::uint64_t one = render::target_cost(width(), height());
  if (!blur) return one;
  return one * (blur->reduced.valid() ? 3 : 2);
}

render::TargetInfo LayerTarget::info() const {
  return {holds_cache, key_a,     key_b,          width(),        height(),
          cost(),      last_used, rendered_width, rendered_height};
}

// Slot 0 draws content into Rgba16Float and composites into every format
// served; slot 1 is the additive pipeline of plus-lighter layers; slot 2
// the Gaussian set.
void Renderer::build_layer_slot(const gpu::Device& gpu_device, LayerPipelineKind kind) {
  if (kind == LayerPipelineKind::Content) {
    ensure_uber_format(gpu_device, kLayerFormat);
    (void)ensure_composite_pipeline(gpu_device, format);
    for (const auto& [served, pipeline] : pipelines.formats)
      (void)ensure_composite_pipeline(gpu_device, served);
  } else if (kind == LayerPipelineKind::PlusLighter) {
    pipelines.dissolve =
        create_uber_pipeline(gpu_device, pipelines.layout, pipelines.vertex, pipelines.fragment,
                             kLayerFormat, UberBlend::Additive);
  } else {
    pipelines.gaussian = create_gaussian_set(gpu_device);
  }
}

// The slot's build under a validation, an out-of-memory and an internal
// scope; the first of internal, out of memory and validation that caught
// an error decides.
std::optional<std::string> Renderer::capture_layer_pipeline_build(const gpu::Device& gpu_device,
                                                                  LayerPipelineKind kind) {
  gpu_device.push_error_scope(gpu::ErrorFilter::Validation);
  gpu_device.push_error_scope(gpu::ErrorFilter::OutOfMemory);
  gpu_device.push_error_scope(gpu::ErrorFilter::Internal);
  build_layer_slot(gpu_device, kind);
  std::optional<gpu::Error> error;
  for (int scope = 0; scope < 3; ++scope) {
    std::optional<gpu::Error> caught = gpu_device.pop_error_scope();
    if (!error) error = std::move(caught);
  }
  if (!error) return std::nullopt;
  return gpu_error_text(*error);
}

bool Renderer::request_layer_pipeline(const gpu::Device& gpu_device, LayerPipelineKind kind) {
  LayerSlotState& state = pipelines.layer_slots[static_cast<std::size_t>(kind)];
  if (state != LayerSlotState::Idle) return state == LayerSlotState::Ready;
  if (const std::optional<std::string> error = capture_layer_pipeline_build(gpu_device, kind)) {
    report_refused_layer_pipeline(kind, *error);
    state = LayerSlotState::Failed;
    return false;
  }
  state = LayerSlotState::Ready;
  return true;
}

LayerTarget Renderer::create_layer_target(const gpu::Device& gpu_device, std::uint32_t width,
                                          std::uint32_t height) {
  LayerTarget target;
  target.texture = gpu_device.create_texture({"isolated group", width, height, kLayerFormat,
                                              gpu::TextureUsageBit::CopySrc |
                                                  gpu::TextureUsageBit::TextureBinding |
                                                  gpu::TextureUsageBit::RenderAttachment});
  target.view = target.texture.create_view();
  target.projection = gpu_device.create_buffer(
      {"layer projection", 16, gpu::BufferUsageBit::Uniform | gpu::BufferUsageBit::CopyDst, false});
  target.instance = gpu_device.create_buffer(
      {"instances", 128, gpu::BufferUsageBit::Vertex | gpu::BufferUsageBit::CopyDst, false});
  target.content_group = create_uber_bind_group(gpu_device, pipelines, atlas.first_page,
                                                atlas.image_placeholder, &target.projection);
  target.composite_group =
      create_uber_bind_group(gpu_device, pipelines, atlas.first_page, target.texture, nullptr);
  target.serial = ++layers.objects;
  target.content_generation = layers.group_generation;
  return target;
}

// Content drawn into a target binds its projection in every group it
// draws with: one per glyph page and image page.
void Renderer::refresh_layer_groups(const gpu::Device& gpu_device, LayerTarget& target) {
  if (target.content_generation != layers.group_generation) {
    target.content_group = create_uber_bind_group(gpu_device, pipelines, atlas.first_page,
                                                  atlas.image_placeholder, &target.projection);
    target.content_generation = layers.group_generation;
    target.binding = CompositeBinding::Ancestor;
    target.ancestor_serial = 0;
    target.page_generation.reset();
  }
  const std::uint64_t pages = atlas.page_generation + atlas.image_generation;
  if (target.page_generation == pages) return;
  target.glyph_groups.clear();
  for (const GlyphPageTexture& page : atlas.further)
    target.glyph_groups.push_back(create_uber_bind_group(
        gpu_device, pipelines, page.texture, atlas.image_placeholder, &target.projection));
  target.image_groups.clear();
  for (const ImageSlot& slot : atlas.images)
    target.image_groups.push_back(create_uber_bind_group(
        gpu_device, pipelines, atlas.first_page,
        slot.texture.valid() ? slot.texture : atlas.image_placeholder, &target.projection));
  target.page_generation = pages;
}

void Renderer::apply_layer_gates(const gpu::Device& gpu_device) {
  bool needs_target = false;
  bool plus_lighter = false;
  bool blurred = false;
  for (const LayerScope& scope : layers.scopes) {
    if (scope.presence == render::LayerPresence::Hidden) continue;
    const LayerScope* parent = scope.has_parent ? &layers.scopes[scope.parent] : nullptr;
    needs_target = needs_target || render::layer_needs_target(scope, parent);
    plus_lighter = plus_lighter || scope.plus_lighter;
    blurred = blurred || scope.sigma > 0.0f;
  }
  const bool content =
      needs_target && request_layer_pipeline(gpu_device, LayerPipelineKind::Content);
  const bool additive =
      plus_lighter && request_layer_pipeline(gpu_device, LayerPipelineKind::PlusLighter);
  const bool blur = blurred && request_layer_pipeline(gpu_device, LayerPipelineKind::Blur);
  for (LayerScope& scope : layers.scopes) {
    if (!additive) scope.plus_lighter = false;
    if (!blur) scope.sigma = 0.0f;
  }
  layers.targets_allowed = content;
}

void Renderer::execute_layer_plan(const gpu::Device& gpu_device) {
  for (const PlanOp& step : layers.plan.steps) {
    switch (step.op) {
      case PlanStep::TakeKept:
      case PlanStep::TakeSpare: {
        std::vector<LayerTarget>& pool = step.op == PlanStep::TakeKept ? layers.kept : layers.spare;
        LayerTarget target = swap_remove(pool, step.a);
        refresh_layer_groups(gpu_device, target);
        layers.slots[step.b] = std::move(target);
        break;
      }
      case PlanStep::Retire:
        if (layers.slots[step.a]) {
          layers.spare.push_back(std::move(*layers.slots[step.a]));
          layers.slots[step.a].reset();
        }
        break;
      case PlanStep::Create:
        layers.slots[step.a] = create_layer_target(gpu_device, step.b, step.c);
        break;
      case PlanStep::DropBlur:
        if (layers.slots[step.a]) layers.slots[step.a]->blur.reset();
        break;
      case PlanStep::Evict:
        swap_remove(step.a == 0 ? layers.kept : layers.spare, step.b);
        break;
    }
  }
}

// Projections and composite records of the targets, then the groups that
// draw each composite into whatever holds it.
void Renderer::write_layer_records(const gpu::Device& gpu_device) {
  UploadBelt& belt = *upload.belt;
  for (std::size_t i = 0; i < layers.scopes.size(); ++i) {
    const LayerAssignment& assigned = layers.plan.assignments[i];
    if (assigned.placement != LayerPlacement::Rendering &&
        assigned.placement != LayerPlacement::Claimed)
      continue;
    if (!has_target(layers, i)) {
      base::fatal(assigned.placement == LayerPlacement::Rendering
                      ? "a rendering layer has its target"
                      : "a claimed cache has its target");
    }
    LayerTarget& target = *layers.slots[i];
    target.holds_cache = assigned.cached;
    target.key_a = assigned.key_a;
    target.key_b = assigned.key_b;
    if (assigned.placement == LayerPlacement::Rendering || assigned.cached)
      target.last_used = layers.frame;
    if (assigned.placement == LayerPlacement::Rendering) {
      target.rendered_width = assigned.region.z;
      target.rendered_height = assigned.region.w;
      const std::array<float, 4> projection{assigned.region.x, assigned.region.y, assigned.region.z,
                                            assigned.region.w};
      belt.write_buffer(target.projection, 0, std::as_bytes(std::span(projection)));
      const LayerScope& scope = layers.scopes[i];
      if (scope.sigma > 0.0f) {
        if (!pipelines.gaussian) base::fatal("prepared layer blur");
        prepare_layer_blur(gpu_device, target, assigned.region.z, assigned.region.w, scope.sigma,
                           scope.plus_lighter);
      }
    }
    const Instance record = composite_record(layers.scopes[i], assigned, target);
    belt.write_buffer(target.instance, 0, std::as_bytes(std::span(&record, 1)));
  }
  bind_composites(gpu_device);
}

void Renderer::bind_composites(const gpu::Device& gpu_device) {
  for (std::size_t i = 0; i < layers.slots.size(); ++i) {
    if (!layers.slots[i]) continue;
    LayerTarget& target = *layers.slots[i];
    refresh_layer_groups(gpu_device, target);
    const LayerScope* up = &layers.scopes[i];
    const LayerTarget* ancestor = nullptr;
    while (up->has_parent && ancestor == nullptr) {
      if (has_target(layers, up->parent)) ancestor = &*layers.slots[up->parent];
      up = &layers.scopes[up->parent];
    }
    if (ancestor != nullptr) {
      if (target.binding == CompositeBinding::Ancestor &&
          target.ancestor_serial == ancestor->serial)
        continue;
      target.binding = CompositeBinding::Ancestor;
      target.ancestor_serial = ancestor->serial;
    } else {
      if (target.binding == CompositeBinding::Frame && target.composite_group.valid()) continue;
      target.binding = CompositeBinding::Frame;
      target.ancestor_serial = 0;
    }
    target.composite_group =
        create_uber_bind_group(gpu_device, pipelines, atlas.first_page, target.texture,
                               ancestor != nullptr ? &ancestor->projection : nullptr);
  }
}

void Renderer::render_layers(const gpu::Device& gpu_device, std::span<const Instance> records,
                             std::uint32_t width, std::uint32_t height) {
  layers.width = width;
  layers.height = height;
  const std::size_t last_count = std::exchange(layers.last_count, 0);
  for (std::optional<LayerTarget>& slot : layers.slots) {
    if (!slot || !slot->holds_cache) continue;
    layers.kept.push_back(std::move(*slot));
    slot.reset();
  }
  render::scan_layer_scopes(records, width, height, layers.scopes, layers.scope_stack);
  mark_scopes_inside_kept_caches();
  apply_layer_gates(gpu_device);
  while (layers.slots.size() > layers.scopes.size()) {
    if (layers.slots.back()) layers.spare.push_back(std::move(*layers.slots.back()));
    layers.slots.pop_back();
    trim_spare_pool(render::kSparePoolLimit);
  }
  layers.slots.resize(layers.scopes.size());
  layers.last_count = layers.scopes.size();
  if (layers.scopes.empty()) {
    layers.plan.assignments.clear();
    if (!layers.kept.empty()) {
      ++layers.frame;
      trim_pool(layers.kept, layers.budget);
    }
  } else {
    ++layers.frame;
    layers.slot_info.clear();
    for (const std::optional<LayerTarget>& slot : layers.slots)
      layers.slot_info.push_back(slot ? std::optional(slot->info()) : std::nullopt);
    layers.kept_info.clear();
    for (const LayerTarget& target : layers.kept)
      layers.kept_info.push_back(target.info());
    layers.spare_info.clear();
    for (const LayerTarget& target : layers.spare)
      layers.spare_info.push_back(target.info());
    render::plan_layers(layers.scopes, {layers.targets_allowed, layers.budget, max_texture_side},
                        {layers.slot_info, layers.kept_info, layers.spare_info}, layers.plan);
    execute_layer_plan(gpu_device);
  }
  if (layers.scopes.size() < last_count) {
    layers.plan.steps.shrink_to_fit();
    layers.plan.slot_refs.shrink_to_fit();
  }
  write_layer_records(gpu_device);
}

// A scope inside a cache layer whose kept picture still holds is drawn by
// that picture.
void Renderer::mark_scopes_inside_kept_caches() {
  for (LayerScope& scope : layers.scopes) {
    if (!scope.has_parent || scope.presence == render::LayerPresence::Hidden) continue;
    const LayerScope& parent = layers.scopes[scope.parent];
    if (parent.presence != render::LayerPresence::Drawn) {
      scope.presence = parent.presence;
    } else if (parent.cached && std::ranges::any_of(layers.kept, [&](const LayerTarget& kept) {
                 return kept.holds_cache && kept.key_a == parent.key_a &&
                        kept.key_b == parent.key_b;
               })) {
      scope.presence = render::LayerPresence::InsideKeptCache;
    }
  }
}

// Key A to key B of every target holding a cache layer's content.
void Renderer::fill_kept_layers(LayerCacheRegistry& kept_layers) const {
  kept_layers.clear();
  auto keep = [&](const LayerTarget& target) {
    if (target.holds_cache) kept_layers[target.key_a] = target.key_b;
  };
  for (const std::optional<LayerTarget>& slot : layers.slots)
    if (slot) keep(*slot);
  std::ranges::for_each(layers.kept, keep);
}

void Renderer::encode_layer_targets(gpu::CommandEncoder& encoder) {
  encode_atlas_fills(encoder);
  for (std::size_t i = layers.plan.assignments.size(); i-- > 0;) {
    const LayerAssignment& assigned = layers.plan.assignments[i];
    if (assigned.placement != LayerPlacement::Rendering || !has_target(layers, i)) continue;
    LayerTarget& target = *layers.slots[i];
    gpu::ColorAttachment attachment{target.view, gpu::LoadOp::Clear, {0, 0, 0, 0}};
    FramePass pass(PassState::Owned, encoder.begin_render_pass({"isolated group", {attachment}}),
                   target.width(), target.height());
    pass.encoder = &encoder;
    pass.target = target.texture;
    pass.target_view = target.view;
    pass.pass.set_viewport(0.0f, 0.0f, assigned.region.z, assigned.region.w, 0.0f, 1.0f);
    const LayerScope& scope = layers.scopes[i];
    encode_range(*this, pass, kLayerFormat, scope.start + 1, scope.end,
                 static_cast<std::uint32_t>(i));
    pass.pass.end();
    pass.state = PassState::Ended;
    if (target.blur && target.blur->mode != LayerBlurMode::Unset)
      encode_layer_blur(encoder, target);
  }
}

void Renderer::trim_spare_pool(std::uint64_t limit) {
  trim_pool(layers.spare, limit);
}

void Renderer::trim_layer_targets(bool full, std::vector<std::uint64_t>& evicted_keys) {
  for (const LayerTarget& target : layers.kept)
    if (target.holds_cache) evicted_keys.push_back(target.key_a);
  layers.kept.clear();
  trim_spare_pool(0);
  if (full) {
    for (std::optional<LayerTarget>& slot : layers.slots)
      if (slot && !slot->holds_cache) slot.reset();
  } else if (upload.backdrop_present) {
    return;
  }
  // The copies and the pyramid are made again by the next frame that
  // blurs a backdrop.
  effect_backdrops.clear();
  if (backdrop) backdrop->pyramid.reset();
}

LayerTargetStats Renderer::layer_target_stats() const {
  LayerTargetStats stats;
  auto count = [&](const LayerTarget& target) {
    ++stats.targets;
    stats.bytes += target.cost();
  };
  for (const std::optional<LayerTarget>& slot : layers.slots)
    if (slot) count(*slot);
  std::ranges::for_each(layers.kept, count);
  std::ranges::for_each(layers.spare, count);
  for (const LayerAssignment& assigned : layers.plan.assignments)
    if (assigned.placement == LayerPlacement::Rendering) ++stats.passes;
  stats.objects = layers.objects;
  if (video)
    stats.videos = static_cast<std::uint64_t>(
        std::ranges::count_if(video->entries, &SurfaceEntry::drawn_in_layer));
  return stats;
}

}  // namespace tarn
