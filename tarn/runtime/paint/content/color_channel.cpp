/*
 * Moves a colour channel's running track to a new target, or starts a spring from the previous
 * colour when none runs.
 */
#include "tarn/runtime/paint/content/color_channel.h"

#include "tarn-motion/scene/scene.h"

namespace tarn {

namespace {

constexpr ValueKind kColorKind = ValueKind::Color;

}  // namespace

void animate_color_channel(Scene& scene, std::uint64_t owner, std::uint16_t channel,
                           const std::optional<Color>& previous, const Color& next, float duration,
                           float bounce, bool perceptual) {
  // Perceptual channels skip this test, so a running track is retargeted even for an equal colour.
  if (!perceptual && previous && *previous == next) return;
  std::uint32_t slot = scene.slot_of(owner);
  if (slot != kNone && scene.has_track(slot, channel)) {
    scene.retarget_color(slot, channel, kColorKind, next, MotionRequest::spring(duration, bounce));
    return;
  }
  if (perceptual || !previous) return;
  // Set first, so the spring has the previous colour to start from.
  scene.set_color(owner, channel, kColorKind, *previous);
  scene.animate_color(owner, channel, kColorKind, next, duration, bounce);
}

}  // namespace tarn
