/*
 * Brackets runs of records into layers and tests whether a node needs one. Opening appends a
 * composite record and pushes a matching scope on the stack; closing pops that scope and lets the
 * cache layer or end_layer finish it. Scopes close strictly last in, first out, and
 * close_scopes_outside follows parent links to drop those that do not enclose a given node.
 * group_needed touches neither the list nor the stack.
 */
#include "tarn/runtime/paint/build/layers.h"

#include "tarn/runtime/paint/cache_layer.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

void open_layer_scope(DisplayList& list, std::vector<LayerScope>& stack, std::uint32_t owner,
                      const Vec4& rect, const LayerLook& look, SoftClip& current) {
  Instance composite;
  composite.rect = rect;
  composite.radii = look.hole;
  composite.fill = {0, 0, 0, look.opacity};
  composite.params = {look.additive ? 1.0f : 0.0f, static_cast<float>(InstanceKind::Layer),
                      look.blur, 0};
  composite.border = {0, look.turn.angle, look.turn.pivot.x, look.turn.pivot.y};
  composite.clip = current.clip;
  const ClipFade fade{
      {current.fade_widths.x, current.fade_widths.y, current.fade_widths.z, current.fade_widths.w},
      {current.fade_starts.x, current.fade_starts.y, current.fade_starts.z, current.fade_starts.w}};
  composite.fade = pack_clip_fade(fade, current.clip);
  // The radii overwrite the w that pack_clip_fade returned, so they have to come second. Both
  // calls read current.clip and must run before the reset below clears it.
  composite.fade.w = pack_clip_radii(current.clip, look.radii);
  // Taken before the composite is pushed, so the stored instance count is the composite's own
  // index.
  stack.push_back({owner, list.instances.size(), list.surfaces.size()});
  list.instances.push_back(composite);
  current = SoftClip{};
}

void close_layer_scope(DisplayList& list, std::vector<LayerScope>& stack,
                       PendingCacheLayer* cache) {
  // The stack must not be empty here. The scope is popped before the cache layer sees it, so it is
  // gone whichever way it is closed.
  const LayerScope scope = stack.back();
  stack.pop_back();
  if (cache != nullptr && cache->close(list, scope)) return;
  end_layer(list.instances, list.spring_ids, list.surfaces, scope.opening, scope.surfaces_before);
}

namespace {

bool is_ancestor(std::span<const RetainedNode> nodes, std::uint32_t candidate, std::uint32_t node) {
  // The walk starts at the parent, so a node is not its own ancestor and a scope that it owns
  // itself gets closed too.
  for (std::optional<std::uint32_t> a = nodes[node].parent; a; a = nodes[*a].parent) {
    if (*a == candidate) return true;
  }
  return false;
}

}  // namespace

void close_scopes_outside(DisplayList& list, std::vector<LayerScope>& stack,
                          std::span<const RetainedNode> nodes, std::uint32_t node,
                          PendingCacheLayer* cache) {
  while (!stack.empty() && !is_ancestor(nodes, stack.back().owner, node))
    close_layer_scope(list, stack, cache);
}

void close_all_scopes(DisplayList& list, std::vector<LayerScope>& stack, PendingCacheLayer* cache) {
  while (!stack.empty())
    close_layer_scope(list, stack, cache);
}

bool group_needed(const GroupInputs& in) {
  // The order of the tests matters: a nearly invisible node gets no layer even with a blur, while
  // a blur or an opacity group asks for one even at full opacity.
  if (in.composed <= 0.001f) return false;
  if (in.blur > 0.0f) return true;
  if (in.opacity_group) return true;
  if (in.effective <= 0.001f || in.effective >= 1.0f) return false;
  if (in.next_is_child) return true;
  if (in.shape_pieces >= 2) return true;
  // When no earlier test decides, three contributions at visual_factor 1 need no layer, but two at
  // 0.5 do.
  return in.visual_factor < 1.0f && in.contributions >= 2;
}

}  // namespace tarn
