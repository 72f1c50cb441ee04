/*
 * Turns a channel target into calls on the scene, where a target is a value to set, a value to
 * follow or a tween from a start to an end. Following and tweening need the main spring; when the
 * spring that applies is absent, the value is set at once. Scalars go through a writer that clamps
 * to the channel's range, while pairs and colours share one template that takes the scene calls as
 * callbacks. Both paths build a tween's second step with the same spec function.
 */
#include "tarn/runtime/motion/channel_targets.h"

#include <algorithm>
#include <limits>

namespace tarn {

namespace {

constexpr float kJumpDuration = 1e-6f;
constexpr float kShortestTween = 1e-4f;

bool is_jump_spring(const SpringDesc& s) {
  // An exact match on both fields: a spring of the same duration with some bounce is not a jump.
  return s.duration == kJumpDuration && s.bounce == 0.0f;
}

// The scalar writers differ only in their clamp and value kind.
struct ScalarChannel {
  Scene& scene;
  NodeId owner;
  PropId channel;
  ValueKind kind;
  float low;
  float high;

  [[nodiscard]] float clamp(float v) const { return std::clamp(v, low, high); }

  void set(float v) const { scene.set_scalar(owner, channel, kind, clamp(v)); }

  // A channel that falls takes the alternative spring when there is one.
  [[nodiscard]] std::optional<SpringDesc> follow_spring(const ChannelSprings& springs,
                                                        float v) const {
    // A channel the scene does not have yet gives nothing to compare with, so it takes the main
    // spring.
    if (!springs.alternative || !scene.has_channel(owner, channel)) return springs.spring;
    const std::optional<std::array<float, 2>> now = scene.value(owner, channel);
    // From 0.8, a target of 0.3 takes the alternative; 0.8 or 0.9 takes the main spring, which may
    // be absent even when an alternative is given.
    return now && v < (*now)[0] ? springs.alternative : springs.spring;
  }

  void follow(const ChannelSprings& springs, float v) const {
    // Clamped before the spring is chosen: for an opacity at 0, a target of -0.2 becomes 0 and so
    // does not count as a fall.
    v = clamp(v);
    const std::optional<SpringDesc> spring = follow_spring(springs, v);
    if (!spring) {
      set(v);
      return;
    }
    scene.animate_scalar(owner, channel, kind, v, spring->duration, spring->bounce);
  }

  void tween(const ChannelSprings& springs, const TweenTarget<float>& t) const {
    if (!springs.spring) {
      set(t.end);
      return;
    }
    // The start is sent first with the main spring, then the end with the tween's own spec. The
    // order matters, since the last request has to be the one for the end.
    scene.animate_scalar(owner, channel, kind, clamp(t.start), springs.spring->duration,
                         springs.spring->bounce);
    scene.animate_with_spec(owner, channel, kind, clamp(t.end),
                            MotionRequest::with_spec(tween_spec(springs, t.duration)));
  }

  void apply(const ChannelSprings& springs, const ChannelTarget<float>& target) const {
    if (const auto* s = std::get_if<SetTarget<float>>(&target)) {
      set(s->value);
    } else if (const auto* f = std::get_if<FollowTarget<float>>(&target)) {
      follow(springs, f->value);
    } else {
      tween(springs, std::get<TweenTarget<float>>(target));
    }
  }
};

// The pair and colour writers: no clamp, and no other spring for a fall.
template <class V, class Set, class Animate, class AnimateWithSpec>
void apply_unclamped(const ChannelSprings& springs, const ChannelTarget<V>& target, Set set,
                     Animate animate, AnimateWithSpec animate_with_spec) {
  if (const auto* s = std::get_if<SetTarget<V>>(&target)) {
    set(s->value);
  } else if (const auto* f = std::get_if<FollowTarget<V>>(&target)) {
    // Only the main spring is looked at here, so an alternative without it still leads to a plain
    // set.
    if (springs.spring) {
      animate(f->value, *springs.spring);
    } else {
      set(f->value);
    }
  } else {
    const auto& t = std::get<TweenTarget<V>>(target);
    if (!springs.spring) {
      set(t.end);
      return;
    }
    animate(t.start, *springs.spring);
    // The alternative still matters in a tween, because the spec prefers it over the main spring.
    animate_with_spec(t.end, MotionRequest::with_spec(tween_spec(springs, t.duration)));
  }
}

}  // namespace

MotionSpec tween_spec(const ChannelSprings& springs, double duration) {
  // The alternative wins whenever it is given, whichever way the value moves; the default
  // description is used only when both are absent.
  const SpringDesc spring = springs.alternative.value_or(springs.spring.value_or(SpringDesc{}));
  // A jump spring drops the tween's duration altogether, so this test comes before the duration is
  // used.
  if (is_jump_spring(spring)) return MotionSpec::jump();
  // The spring gives only its bounce, the tween its duration: 0.25 stays 0.25, while 0 or a
  // negative one is raised to 0.0001.
  return MotionSpec::spring(std::max(static_cast<float>(duration), kShortestTween), spring.bounce);
}

void apply_opacity_target(Scene& scene, NodeId owner, PropId channel, const ChannelSprings& springs,
                          const ChannelTarget<float>& target) {
  ScalarChannel{scene, owner, channel, ValueKind::Fraction, 0.0f, 1.0f}.apply(springs, target);
}

void apply_scalar_target(Scene& scene, NodeId owner, PropId channel, ValueKind kind,
                         const ChannelSprings& springs, const ChannelTarget<float>& target) {
  // Negative values become 0 and there is no upper limit.
  ScalarChannel{scene, owner, channel, kind, 0.0f, std::numeric_limits<float>::infinity()}.apply(
      springs, target);
}

void apply_pair_target(Scene& scene, NodeId owner, PropId channel, ValueKind kind,
                       const ChannelSprings& springs, const ChannelTarget<PairValue>& target) {
  apply_unclamped(
      springs, target,
      [&](const PairValue& v) { scene.set_vec2(owner, channel, kind, v[0], v[1]); },
      [&](const PairValue& v, const SpringDesc& s) {
        scene.animate_vec2(owner, channel, kind, v[0], v[1], s.duration, s.bounce);
      },
      [&](const PairValue& v, const MotionRequest& r) {
        scene.animate_vec2_with_spec(owner, channel, kind, v[0], v[1], r);
      });
}

void apply_color_target(Scene& scene, NodeId owner, PropId channel, const ChannelSprings& springs,
                        const ChannelTarget<Color>& target) {
  apply_unclamped(
      springs, target,
      [&](const Color& c) { scene.set_color(owner, channel, ValueKind::Color, c); },
      [&](const Color& c, const SpringDesc& s) {
        scene.animate_color(owner, channel, ValueKind::Color, c, s.duration, s.bounce);
      },
      [&](const Color& c, const MotionRequest& r) {
        scene.animate_color_with_spec(owner, channel, ValueKind::Color, c, r);
      });
}

}  // namespace tarn
