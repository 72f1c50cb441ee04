#pragma once

#include <array>
#include <optional>
#include <variant>

#include "tarn-core/color.h"
#include "tarn-motion/ids.h"
#include "tarn-motion/scene/scene.h"

namespace tarn {

// What an element declares for one of its motion channels this frame: the
// value at once, the value reached with the element's spring, or a tween
// from a start value to an end value.
template <class V>
struct SetTarget {
  V value{};
};
template <class V>
struct FollowTarget {
  V value{};
};
template <class V>
struct TweenTarget {
  double duration = 0.0;
  V start{};
  V end{};
};
template <class V>
using ChannelTarget = std::variant<SetTarget<V>, FollowTarget<V>, TweenTarget<V>>;

using PairValue = std::array<float, 2>;

// The element's spring, and the one a channel falls with or a tween runs
// with when the element gives it.
struct ChannelSprings {
  std::optional<SpringDesc> spring;
  std::optional<SpringDesc> alternative;
};

// How a tween moves to its end value: a jump when its spring is the jump
// spring (1e-6 s without bounce), else a spring with the spring's bounce
// over the tween's duration, never shorter than 1e-4 s.
[[nodiscard]] MotionSpec tween_spec(const ChannelSprings& springs, double duration);

// The channel writers, one per kind of value. Opacity stays within [0, 1]
// and scalars do not go below 0, start and end of a tween included.
void apply_opacity_target(Scene& scene, NodeId owner, PropId channel, const ChannelSprings& springs,
                          const ChannelTarget<float>& target);
void apply_scalar_target(Scene& scene, NodeId owner, PropId channel, ValueKind kind,
                         const ChannelSprings& springs, const ChannelTarget<float>& target);
void apply_pair_target(Scene& scene, NodeId owner, PropId channel, ValueKind kind,
                       const ChannelSprings& springs, const ChannelTarget<PairValue>& target);
void apply_color_target(Scene& scene, NodeId owner, PropId channel, const ChannelSprings& springs,
                        const ChannelTarget<Color>& target);

}  // namespace tarn
