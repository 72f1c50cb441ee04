/*
 * Appends to a display list the instance that composites a layer, with a draw entry pointing at
 * it, and uses up the pending clip. One instance carries one clip rectangle with one set of corner
 * radii, so a plain and a rounded clip that cannot share it become two composites.
 */
#include "tarn/runtime/paint/layer_composite.h"

#include <cmath>

#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {
namespace {

// fmax and fmin skip NaN, so a NaN edge never decides.
bool lies_inside(const Vec4& inner, const Vec4& outer) {
  return std::fmax(outer.x, inner.x) == inner.x && std::fmax(outer.y, inner.y) == inner.y &&
         std::fmin(outer.z, inner.z) == inner.z && std::fmin(outer.w, inner.w) == inner.w;
}

Vec4 cut(const Vec4& a, const Vec4& b) {
  return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmin(a.z, b.z), std::fmin(a.w, b.w)};
}

// Leaves `rounded` alone, because the second of two composites still needs it.
void reset_rectangles(PendingClip& pending) {
  const PendingClip fresh;
  pending.clip = fresh.clip;
  pending.fade_widths = fresh.fade_widths;
  pending.fade_rect = fresh.fade_rect;
}

void push_composite(DisplayList& list, std::vector<DrawEntry>& entries, std::uint64_t key,
                    std::uint64_t payload, const Vec4& rect, const LayerTurn& turn,
                    const PendingClip& pending, const std::array<float, 4>& radii) {
  Instance composite;
  composite.rect = rect;
  composite.fill = {0, 0, 0, 1};  // alpha: the composite's opacity
  composite.border = {0, turn.angle, turn.pivot.x, turn.pivot.y};
  composite.params = {0, static_cast<float>(InstanceKind::Layer), 0, 0};
  composite.clip = pending.clip;
  const ClipFade fade{
      {pending.fade_widths.x, pending.fade_widths.y, pending.fade_widths.z, pending.fade_widths.w},
      {pending.fade_rect.x, pending.fade_rect.y, pending.fade_rect.z, pending.fade_rect.w}};
  composite.fade = pack_clip_fade(fade, pending.clip);
  composite.fade.w = pack_clip_radii(pending.clip, radii);
  // The size before the push is the composite's own index, so the entry has to go in first.
  entries.push_back({key, list.instances.size(), payload});
  list.instances.push_back(composite);
}

}  // namespace

void emit_layer_composite(DisplayList& list, std::vector<DrawEntry>& entries, std::uint64_t key,
                          std::uint64_t payload, const Vec4& rect, const LayerTurn& turn,
                          PendingClip& pending) {
  std::array<float, 4> radii{};
  if (pending.rounded) {
    // With a clip from 0 to 100 on both axes, a rounded rectangle from 10 to 90 lies inside and
    // gives one composite. One from 50 to 150 gives two: the first takes the plain clip and zero
    // radii, the second the rounded rectangle cut by the default clip. Cutting it to 50 to 100
    // instead would round corners at the cut edge.
    if (!lies_inside(pending.rounded->rect, pending.clip)) {
      push_composite(list, entries, key, payload, rect, turn, pending, radii);
      reset_rectangles(pending);
    }
    pending.clip = cut(pending.clip, pending.rounded->rect);
    radii = pending.rounded->radii;
  }
  push_composite(list, entries, key, payload, rect, turn, pending, radii);
  reset_rectangles(pending);
  pending.rounded.reset();
}

}  // namespace tarn
