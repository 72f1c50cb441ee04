/*
 * Encodes a range of a frame's instance records into a render pass, walking nested layer scopes by
 * recursion. Each scope is drawn as one quad from its own target, drawn in place, or passed over.
 * The records between scopes are cut at videos, then at effect records, then at texture batches,
 * and sometimes into runs of one kind class. The recursion shares one cursor over the scope list,
 * so scopes are met in opening order. Drawing stops the program if the pass has already ended.
 */
#include "tarn/render/pass.h"

#include <algorithm>
#include <cmath>

#include "base/fatal.h"
#include "tarn/render/renderer.h"

namespace tarn {
namespace {

using render::LayerAssignment;
using render::LayerPlacement;
using render::LayerScope;

constexpr std::size_t kMostPinnedRuns = 64;
// An average length: three runs are split only if they hold at least 24 records together.
constexpr std::size_t kLeastPinnedRunLength = 8;

// The result always holds a value, so callers may dereference it. Far edges are raised to the near
// ones, so rectangles that do not meet give size 0 instead of wrapping around: 0 to 10 against 20
// to 30 gives x 20, width 0.
std::optional<ScissorRect> intersect(const ScissorRect& a, const std::optional<ScissorRect>& b) {
  if (!b) return a;
  const std::uint32_t x0 = std::max(a.x, b->x);
  const std::uint32_t y0 = std::max(a.y, b->y);
  const std::uint32_t x1 = std::max(x0, std::min(a.x + a.width, b->x + b->width));
  const std::uint32_t y1 = std::max(y0, std::min(a.y + a.height, b->y + b->height));
  return ScissorRect{x0, y0, x1 - x0, y1 - y0};
}

// A coordinate limited to [0, side] as a whole pixel.
std::uint32_t limited(float v, std::uint32_t side) {
  // NaN and negatives become 0. The side is compared before the cast, since converting a float
  // that is too large is undefined.
  if (!(v > 0.0f)) return 0;
  return v >= static_cast<float>(side) ? side : static_cast<std::uint32_t>(v);
}

// Inside a layer every group binds that layer's projection.
const gpu::BindGroup& layer_batch_group(const LayerTarget& target, const DrawBatch& batch) {
  // The first glyph page is in content_group, so page 1 is glyph_groups[0], while image pages
  // count from 0. A page without a group falls back to content_group.
  if (batch.texture == BatchTexture::GlyphPage) {
    if (batch.index > 0 && batch.index - 1 < target.glyph_groups.size())
      return target.glyph_groups[batch.index - 1];
    return target.content_group;
  }
  if (batch.index < target.image_groups.size()) return target.image_groups[batch.index];
  return target.content_group;
}

const gpu::BindGroup& batch_group(const Renderer& renderer, const DrawBatch& batch,
                                  std::optional<std::uint32_t> layer) {
  // A layer whose slot is empty falls through to the frame's own groups.
  if (layer && *layer < renderer.layers.slots.size() && renderer.layers.slots[*layer])
    return layer_batch_group(*renderer.layers.slots[*layer], batch);
  if (batch.texture == BatchTexture::GlyphPage) {
    if (batch.index == 0) return renderer.pipelines.main_group;
    if (batch.index - 1 < renderer.atlas.further.size())
      return renderer.atlas.further[batch.index - 1].group;
    return renderer.pipelines.main_group;
  }
  if (batch.index < renderer.atlas.images.size() &&
      renderer.atlas.images[batch.index].group.valid())
    return renderer.atlas.images[batch.index].group;
  return renderer.pipelines.main_group;
}

// Runs of one kind class drawn by the kind's own pipeline where the
// pinned list has one; worth it only for few, long runs.
void draw_pinned_runs(Renderer& renderer, gpu::RenderPass& pass, std::uint32_t a, std::uint32_t b) {
  const std::vector<std::uint8_t>& classes = renderer.tables.kind_classes;
  std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs = renderer.pinned.runs;
  runs.clear();
  // Classes are indexed by record number, not by offset in the range. Classes 0 0 2 2 2 from
  // record a give the runs [a, a + 2) and [a + 2, a + 5).
  for (std::uint32_t i = a; i < b;) {
    std::uint32_t j = i + 1;
    while (j < b && classes[j] == classes[i])
      ++j;
    runs.emplace_back(i, j);
    i = j;
  }
  // A single run is always split, however short, as it costs at most one pipeline change.
  const bool split = runs.size() == 1 || (runs.size() <= kMostPinnedRuns &&
                                          runs.size() * kLeastPinnedRunLength <= b - a);
  if (!split) {
    pass.draw(4, b - a, 0, a);
    return;
  }
  const PinnedList& pinned = *renderer.pinned.list;
  // The caller has already set the uber pipeline, so a run that wants it first needs no change.
  // The last run's pipeline stays set on return.
  const gpu::RenderPipeline* current = &renderer.pipelines.uber;
  for (const auto& [first, end] : runs) {
    const std::uint8_t kind = classes[first];
    const gpu::RenderPipeline* wanted = &renderer.pipelines.uber;
    if (kind < pinned.size() && pinned[kind].valid()) wanted = &pinned[kind];
    if (wanted != current) {
      pass.set_pipeline(*wanted);
      current = wanted;
    }
    pass.draw(4, end - first, 0, first);
  }
}

// The ordinary records [a, b) with the uber pipelines, batch by batch.
void draw_instance_range(Renderer& renderer, FramePass& frame_pass, gpu::TextureFormat format,
                         std::uint32_t a, std::uint32_t b, std::optional<std::uint32_t> layer) {
  if (a >= b) return;
  if (frame_pass.state == PassState::Ended) base::fatal("no active pass: split ended the pass");
  gpu::RenderPass& pass = frame_pass.pass;
  const gpu::RenderPipeline& pipeline = renderer.pipeline_for(format, layer);
  pass.set_pipeline(pipeline);
  // Comparing addresses confirms that the pipeline chosen for this format is the uber pipeline
  // itself. Layers and other formats use plain draws.
  const bool pinned = renderer.pinned.list && !renderer.pinned.list->empty() && !layer &&
                      format == renderer.format && &pipeline == &renderer.pipelines.uber;
  // Set on each call because draw_composite leaves its one-record buffer bound.
  pass.set_vertex_buffer(0, renderer.instances.buffer);
  const std::vector<DrawBatch>& batches = renderer.tables.batches;
  // Finds the first batch that ends after a, which needs the batches sorted by end.
  auto batch = std::ranges::upper_bound(batches, a, {}, &DrawBatch::end);
  for (; batch != batches.end() && batch->start < b; ++batch) {
    pass.set_bind_group(0, batch_group(renderer, *batch, layer));
    // A batch is cut to the range: batch 10 to 50 within range 20 to 30 draws records 20 to 29.
    const std::uint32_t first = std::max(a, batch->start);
    const std::uint32_t end = std::min(b, batch->end);
    if (pinned) {
      draw_pinned_runs(renderer, pass, first, end);
      // The runs may have left another pipeline set, and the next batch expects this one.
      pass.set_pipeline(pipeline);
    } else {
      pass.draw(4, end - first, 0, first);
    }
  }
}

// Effect slots and backdrop blur records cover no pixels of their own;
// their steps come with the targets they copy from.
void draw_run(Renderer& renderer, FramePass& pass, gpu::TextureFormat format, std::uint32_t a,
              std::uint32_t b, std::optional<std::uint32_t> layer) {
  const std::vector<EffectRecord>& effects = renderer.tables.effects;
  // Needs the effects sorted by record index.
  auto effect = std::ranges::lower_bound(effects, a, {}, &EffectRecord::index);
  std::uint32_t cursor = a;
  for (; effect != effects.end() && effect->index < b; ++effect) {
    // The effect calls below take the pass by reference, so its state is checked again on each
    // turn.
    if (pass.state == PassState::Ended) base::fatal("no active pass: split ended the pass");
    // The range takes in the effect's own record, so the cursor moves past it before the effect's
    // step is drawn.
    draw_instance_range(renderer, pass, format, cursor, effect->index + 1, layer);
    cursor = effect->index + 1;
    if (kind_of(effect->instance) == InstanceKind::BackdropBlur) {
      renderer.draw_backdrop(pass, format, *effect, layer);
    } else {
      renderer.draw_effect_slot(pass, format, *effect, layer);
    }
  }
  draw_instance_range(renderer, pass, format, cursor, b, layer);
}

// The run's records with the frame's videos between them: an entry goes
// after the records painted before it. An entry on the run's end is drawn
// here unless a later run of the same pass draws it first. A video inside
// a layer's own target is drawn there (its uniforms place it in that
// target), additively in a dissolving layer.
void draw_run_with_surfaces(Renderer& renderer, FramePass& pass, gpu::TextureFormat format,
                            std::uint32_t a, std::uint32_t b, std::optional<std::uint32_t> layer) {
  if (!renderer.video || renderer.video->entries.empty()) {
    draw_run(renderer, pass, format, a, b, layer);
    return;
  }
  // Entries need ascending positions, because the cursor is set to each one in turn and a step
  // back would draw records twice. For the run 10 to 20 with a video at 15, records 10 to 14 come
  // first, then the video, then 15 to 19.
  std::vector<SurfaceEntry>& entries = renderer.video->entries;
  std::uint32_t cursor = a;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint32_t at = entries[i].position;
    if (entries[i].drawn || at < a || at > b) continue;
    if (pass.state == PassState::Ended) base::fatal("no active pass: split ended the pass");
    draw_run(renderer, pass, format, cursor, at, layer);
    cursor = at;
    const bool dissolve = layer && renderer.layers.scopes[*layer].plus_lighter;
    renderer.video->draw_with_format(pass.pass, i, format, dissolve);
    entries[i].drawn_in_layer = layer.has_value();
  }
  draw_run(renderer, pass, format, cursor, b, layer);
}

void encode_scopes(Renderer& renderer, FramePass& pass, gpu::TextureFormat format, std::uint32_t a,
                   std::uint32_t b, std::optional<std::uint32_t> layer, std::size_t& cursor);

// A layer with its own target: one quad of its composite record.
void draw_composite(Renderer& renderer, FramePass& frame_pass, gpu::TextureFormat format,
                    const LayerTarget& target, std::optional<std::uint32_t> layer) {
  if (frame_pass.state == PassState::Ended) base::fatal("no active pass: split ended the pass");
  gpu::RenderPass& pass = frame_pass.pass;
  // The layer here is the one being drawn into, not the one whose target is composited.
  if (layer && renderer.layers.scopes[*layer].plus_lighter) {
    if (!renderer.pipelines.dissolve.valid()) base::fatal("prepared dissolve");
    pass.set_pipeline(renderer.pipelines.dissolve);
  } else {
    const auto composite =
        std::ranges::find(renderer.pipelines.composites, format,
                          &std::pair<gpu::TextureFormat, gpu::RenderPipeline>::first);
    if (composite == renderer.pipelines.composites.end()) base::fatal("Renderer::add_format first");
    pass.set_pipeline(composite->second);
  }
  pass.set_bind_group(0, target.composite_group);
  pass.set_vertex_buffer(0, target.instance);
  pass.draw(4, 1, 0, 0);
}

// An in-place scope with a clip of its own: the clip becomes the scissor
// while its content draws.
void encode_clipped_scope(Renderer& renderer, FramePass& pass, gpu::TextureFormat format,
                          const LayerScope& scope, std::optional<std::uint32_t> layer,
                          std::size_t& cursor) {
  // The clip is in the same space as the target's region, so the target's origin is taken off. A
  // clip from 10.4 to 20.2 with origin 4 becomes 6 to 17, rounded outward.
  const TargetPlace place = target_place(renderer, layer);
  const std::uint32_t x0 = limited(std::floor(scope.clip.x) - place.x, place.width);
  const std::uint32_t y0 = limited(std::floor(scope.clip.y) - place.y, place.height);
  const std::uint32_t x1 = limited(std::ceil(scope.clip.z) - place.x, place.width);
  const std::uint32_t y1 = limited(std::ceil(scope.clip.w) - place.y, place.height);
  ScissorRect rect{x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
  // A nested clip can only narrow the scissor already in force.
  if (pass.scissor) rect = *intersect(rect, pass.scissor);
  // Returning without moving the cursor is fine: the caller goes on after the scope's end, and its
  // loop skips the scopes nested inside.
  if (rect.width == 0 || rect.height == 0) return;
  const std::optional<ScissorRect> previous = pass.scissor;
  pass.scissor = rect;
  pass.set_scissor(rect);
  // The range leaves out the scope's opening and closing records.
  encode_scopes(renderer, pass, format, scope.start + 1, scope.end, layer, cursor);
  pass.scissor = previous;
  // Without an outer scissor the whole target is restored, though set_scissor still cuts it to
  // base_clip.
  pass.set_scissor(previous.value_or(ScissorRect{0, 0, pass.target_width, pass.target_height}));
}

void encode_scopes(Renderer& renderer, FramePass& pass, gpu::TextureFormat format, std::uint32_t a,
                   std::uint32_t b, std::optional<std::uint32_t> layer, std::size_t& cursor) {
  const std::vector<LayerScope>& scopes = renderer.layers.scopes;
  for (;;) {
    // Passes over scopes opened before a, including those nested in a scope just composited or
    // culled, whose content must not be drawn here.
    while (cursor < scopes.size() && scopes[cursor].start < a)
      ++cursor;
    if (cursor >= scopes.size() || scopes[cursor].start >= b) {
      // Called even when a equals b, since a video may sit at that position.
      draw_run_with_surfaces(renderer, pass, format, a, b, layer);
      return;
    }
    // Moved on before any recursion, so a nested call starts at the first child and not at this
    // scope again.
    const std::size_t index = cursor++;
    // The reference is used again after the nested draws, so the scope list must not be resized
    // while encoding.
    const LayerScope& scope = scopes[index];
    if (scope.end >= b) base::fatal("draw_range must not split a layer scope");
    draw_run_with_surfaces(renderer, pass, format, a, scope.start, layer);
    const LayerPlacement placement = renderer.layers.plan.assignments[index].placement;
    const bool has_target =
        index < renderer.layers.slots.size() && renderer.layers.slots[index].has_value();
    // A culled scope, or one that should have a target but holds no slot, matches neither branch
    // and draws nothing.
    if (has_target &&
        (placement == LayerPlacement::Rendering || placement == LayerPlacement::Claimed)) {
      draw_composite(renderer, pass, format, *renderer.layers.slots[index], layer);
    } else if (placement == LayerPlacement::Inline) {
      if (scope.clip == kUnboundedClip) {
        encode_scopes(renderer, pass, format, scope.start + 1, scope.end, layer, cursor);
      } else {
        encode_clipped_scope(renderer, pass, format, scope, layer, cursor);
      }
    }
    // Goes on after the closing record: in range 0 to 10, a scope from 3 to 6 leaves records 0 to
    // 2 before it and 7 to 9 after.
    a = scope.end + 1;
  }
}

}  // namespace

TargetPlace target_place(const Renderer& renderer, std::optional<std::uint32_t> layer) {
  if (!layer) return {0.0f, 0.0f, renderer.layers.width, renderer.layers.height};
  const LayerAssignment& assigned = renderer.layers.plan.assignments[*layer];
  // A layer not drawn through a target this frame gets a default place.
  if (assigned.placement != LayerPlacement::Rendering &&
      assigned.placement != LayerPlacement::Claimed)
    return {};
  return {assigned.region.x, assigned.region.y, static_cast<std::uint32_t>(assigned.region.z),
          static_cast<std::uint32_t>(assigned.region.w)};
}

FramePass::~FramePass() {
  // A borrowed pass stays open for the caller that began it, and an ended one is not ended twice.
  if (state == PassState::Owned) pass.end();
}

void FramePass::set_scissor(const ScissorRect& rect) {
  // Every scissor set through here stays inside base_clip when there is one.
  const ScissorRect set = *intersect(rect, base_clip);
  pass.set_scissor_rect(set.x, set.y, set.width, set.height);
}

void encode_range(Renderer& renderer, FramePass& pass, gpu::TextureFormat format,
                  std::uint32_t start, std::uint32_t end, std::optional<std::uint32_t> layer) {
  std::size_t cursor = 0;
  encode_scopes(renderer, pass, format, start, end, layer, cursor);
}

void Renderer::draw_range(gpu::RenderPass& pass, gpu::TextureFormat target_format,
                          std::uint32_t start, std::uint32_t end) {
  // An empty range at the end of the list still goes on, so that a video placed after the last
  // record can be drawn.
  if (start >= end && end != upload.instance_count) return;
  flush_uploads();
  for (const std::uint32_t x : {start, end}) {
    // A limit may fall on a scope's opening record or just after its closing one: for a scope from
    // 3 to 6, the limits 3 and 7 pass while 4, 5 and 6 stop the program.
    for (const LayerScope& scope : layers.scopes)
      if (scope.start < x && x <= scope.end) base::fatal("draw_range must not split a layer scope");
  }
  FramePass frame_pass(PassState::Borrowed, pass, layers.width, layers.height);
  encode_range(*this, frame_pass, target_format, start, end, std::nullopt);
}

}  // namespace tarn
