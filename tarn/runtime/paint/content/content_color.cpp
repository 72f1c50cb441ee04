/*
 * Stacks the colour sources of a node's content on one straight-alpha value, each step starting
 * from the result of the last, so a tint amount of 1 hides both an animated colour and the hover.
 */
#include "tarn/runtime/paint/content/content_color.h"

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/paint/content/content_cx.h"

namespace tarn {

namespace {

Color mix(const Color& from, const Color& to, float amount) {
  return {from.r + (to.r - from.r) * amount, from.g + (to.g - from.g) * amount,
          from.b + (to.b - from.b) * amount, from.a + (to.a - from.a) * amount};
}

std::optional<Color> live_channel_color(const Scene& scene, std::uint64_t node_id) {
  std::uint32_t slot = scene.slot_of(node_id);
  // kNone is tested first, so it never reaches the track lookup.
  if (slot == kNone || !scene.has_track(slot, kContentColorChannel)) return std::nullopt;
  return scene.color(node_id, kContentColorChannel);
}

}  // namespace

Color content_color(const Scene& scene, std::uint64_t node_id, const Color& base,
                    const std::optional<Color>& alternate, const ContentPaintCx& cx) {
  Color color = live_channel_color(scene, node_id).value_or(base);
  if (cx.hover_mix > 0 && alternate) color = mix(color, *alternate, cx.hover_mix);
  if (cx.tint_on && cx.tint_amount > 0) color = mix(color, cx.tint, cx.tint_amount);
  return color;
}

}  // namespace tarn
