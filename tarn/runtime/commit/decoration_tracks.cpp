/*
 * Carries gradient colour changes into the scene's channels: sync_paint_tracks pairs each colour
 * with its predecessor, and animate_paint_color decides from the old value, the existing channel
 * and the instant flag whether to do nothing, set or spring.
 */
#include "tarn/runtime/commit/decoration_tracks.h"

#include <array>

#include "tarn-motion/scene/scene.h"
#include "tarn/el/records.h"

namespace tarn {
namespace {

bool same_lanes(Color a, Color b) {
  return std::array{a.r, a.g, a.b, a.a} == std::array{b.r, b.g, b.b, b.a};
}

// The spring of 1e-6 s without bounce means no motion.
bool is_jump(float duration, float bounce) {
  return duration == 0.000001f && bounce == 0.0f;
}

}  // namespace

void animate_paint_color(Scene& scene, NodeId owner, PropId prop, std::optional<Color> old,
                         Color now, float duration, float bounce, bool instant) {
  const bool unchanged = old && same_lanes(*old, now);
  // An unchanged colour leaves a spring already under way alone; an instant call goes on, so that
  // a tracked channel is still set to the target.
  if (!instant && unchanged) return;
  const bool tracked = scene.has_channel(owner, prop);
  if (unchanged && !tracked) return;
  if (!tracked) {
    if (instant || !old) return;
    // The untracked property is given the old colour first, so that the spring starts from it.
    scene.set_color(owner, prop, ValueKind::Color, *old);
    scene.animate_color(owner, prop, ValueKind::Color, now, duration, bounce);
    return;
  }
  if (instant) {
    scene.set_color(owner, prop, ValueKind::Color, now);
  } else {
    scene.animate_color(owner, prop, ValueKind::Color, now, duration, bounce);
  }
}

void sync_paint_tracks(Scene& scene, NodeId owner, const ElVisual& now, const ElVisual* before,
                       float duration, float bounce, bool instant) {
  if (!now.gradient) return;
  // A 0.000001 s spring without bounce is set directly, like an instant change.
  instant = instant || is_jump(duration, bounce);
  const auto old_color = [&](std::size_t i) -> std::optional<Color> {
    if (!before || !before->gradient) return std::nullopt;
    return (*before->gradient)[i];
  };
  animate_paint_color(scene, owner, kGradientFirstColor, old_color(0), (*now.gradient)[0], duration,
                      bounce, instant);
  animate_paint_color(scene, owner, kGradientSecondColor, old_color(1), (*now.gradient)[1],
                      duration, bounce, instant);
}

}  // namespace tarn
