/*
 * Appends the records for backdrop blurs and effects. A blur or an opaque effect takes a single
 * record; a translucent effect takes three, with its slot between the start and the end of a
 * layer, and the caller is told where the slot landed.
 */
#include "tarn/runtime/paint/build/primitives/slots.h"

#include <algorithm>

#include "tarn-core/geometry_ops.h"

namespace tarn {
float push_backdrop_blur(DisplayList& list, float blur, const BackdropBox& box, const Vec4& clip,
                         const ClipFade& fade, const std::optional<RoundedClip>& rounded,
                         float scale, float opacity) {
  const float sign = box.continuous ? -1.0f : 1.0f;
  Instance r;
  r.rect = box.rect;
  r.radii = Vec4{box.radii.x * sign, box.radii.y * sign, box.radii.z * sign, box.radii.w * sign};
  r.fill = Vec4{0, 0, 0, opacity};
  r.params = Vec4{blur * scale, 13, 0, scale};
  r.clip = clip;
  // The clip must be final before the fade is packed, since the packing depends on it.
  if (rounded) r.clip = intersect(clip, rounded->rect);
  r.fade = pack_clip_fade(fade, r.clip);
  // The rounded corners apply only when the rounded rect lies wholly within the clip; once the
  // clip cuts into it, the remaining corners are no longer the rounded ones.
  if (rounded && r.clip == rounded->rect) r.fade.w = pack_clip_radii(r.clip, rounded->radii);
  list.instances.push_back(r);
  const float largest = std::max({box.radii.x, box.radii.y, box.radii.z, box.radii.w});
  // One radius stands for all four corners: the largest, up to half the shorter side.
  const float radius = std::max(std::min(std::min(box.rect.z, box.rect.w) / 2, largest), 0.0f);
  return radius * sign;
}

PushedEffectSlot push_effect_slot(DisplayList& list, const Effect& effect, const PaintBox& box,
                                  float scale, float opacity) {
  Instance slot;
  slot.rect = box.rect;
  slot.radii = box.radii;
  slot.fill = Vec4{0, 0, 0, 1};
  // The id is split into 16-bit halves because a float holds each of them exactly: 70000 becomes
  // 4464 and 1.
  slot.border =
      Vec4{static_cast<float>(effect.id & 0xFFFFu), static_cast<float>(effect.id >> 16), 0, 0};
  slot.params = Vec4{static_cast<float>(effect.flag), 12, effect.value * scale, scale};
  slot.uv = Vec4{effect.params[0], effect.params[1], effect.params[2], effect.params[3]};
  slot.clip = box.clip;
  slot.fade = box.fade;
  if (opacity >= 1) {
    list.instances.push_back(slot);
    return PushedEffectSlot{false, list.instances.size() - 1};
  }
  Instance layer;
  layer.rect = box.rect;
  layer.fill = Vec4{0, 0, 0, std::max(opacity, 0.0f)};
  layer.params = Vec4{0, 8, 0, 0};
  layer.clip = box.clip;
  layer.fade = box.fade;
  layer.fade.w = pack_clip_radii(box.clip, {});
  list.instances.push_back(layer);
  // The layer already carries the clip and fade, so the slot inside must not apply them again.
  slot.clip = kUnboundedClip;
  slot.fade = UVec4{};
  list.instances.push_back(slot);
  list.instances.push_back(scope_end_record());
  // The scope's end is the last record, which puts the slot second to last.
  return PushedEffectSlot{true, list.instances.size() - 2};
}

}  // namespace tarn
