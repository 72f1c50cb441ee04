/*
 * Drives a scalar channel that rests at 1 and gives its track back once it is there again. Setting
 * a value jumps or animates the channel; withdrawing it animates back to 1 or frees the track at
 * once. An animated return is freed later, when its settle event reaches
 * release_settled_group_rest while the node is still marked returning_to_rest. A separate query
 * tells whether shadow or icon channels are in play.
 */
#include "tarn/runtime/motion/props.h"

#include <variant>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

constexpr PropId kGroupRest = prop_of(MotionChannel::GroupRest);

// Group-rest values are fractions: they rest at 1.
constexpr ValueKind kGroupRestKind = ValueKind::Fraction;

void animate_group_rest(Scene& scene, NodeId owner, float target, const MotionSpec& spec) {
  // A goal already equal to the target is left alone, so giving the same value again does not
  // start the animation over.
  const std::optional<float> goal = scene.store().goal_scalar(owner, kGroupRest);
  if (goal && *goal == target) return;
  scene.animate_with_spec(owner, kGroupRest, kGroupRestKind, target,
                          MotionRequest::with_spec(spec));
}

void release_group_rest(MotionStore& store, NodeId owner) {
  const std::uint32_t track = store.find(owner, kGroupRest);
  if (track == kNone) return;
  store.unlink_owner(owner, track);
  store.release_lanes(track);
}

// A value given while the channel moves or has no value yet.
void set_or_animate(Scene& scene, NodeId owner, float value, const MotionSpec& spec, bool instant,
                    bool mapped) {
  if (instant) {
    scene.set_scalar(owner, kGroupRest, kGroupRestKind, value);
    return;
  }
  // A new channel has nothing to animate from, so it is placed at 1 first: a first value of 0.4
  // runs from 1 to 0.4.
  if (!mapped) scene.set_scalar(owner, kGroupRest, kGroupRestKind, 1.0f);
  animate_group_rest(scene, owner, value, spec);
}

}  // namespace

bool set_group_rest(Scene& scene, NodeId owner, std::optional<float> value,
                    std::optional<MotionSpec> spec, float duration, float bounce, bool instant) {
  // This exact pair stands for a jump, but a spec passed in wins over it.
  const bool jump_pair = bounce == 0.0f && duration == 1e-6f;
  const MotionSpec chosen =
      spec.value_or(jump_pair ? MotionSpec::jump() : MotionSpec::spring(duration, bounce));
  bool immediate = instant || chosen.kind == MotionSpecKind::Jump;
  MotionStore& store = scene.store();
  const std::uint32_t track = store.find(owner, kGroupRest);
  const bool mapped = track != kNone;
  if (value) {
    set_or_animate(scene, owner, *value, chosen, immediate, mapped);
    return false;
  }
  if (!mapped) return false;
  // An idle track already at 1 has no way to go, so it is freed now instead of waiting for a
  // settle event.
  const bool at_rest_value = !store.is_active(track) && store.lane_values(track)[0] == 1.0f;
  if (at_rest_value) immediate = true;
  if (immediate) {
    release_group_rest(store, owner);
    return false;
  }
  animate_group_rest(scene, owner, 1.0f, chosen);
  return true;
}

void release_settled_group_rest(RetainedTree& tree, Scene& scene,
                                std::span<const MotionEvent> events) {
  MotionStore& store = scene.store();
  std::vector<std::uint32_t> selected;
  for (const MotionEvent& event : events) {
    const auto* settled = std::get_if<TrackSettled>(&event);
    if (settled == nullptr || settled->prop != kGroupRest) continue;
    const std::optional<std::uint32_t> index = node_index_of(tree, settled->owner);
    if (!index || !tree.nodes[*index].returning_to_rest) continue;
    // A value set again since the return started keeps the channel.
    const std::optional<float> goal = store.goal_scalar(settled->owner, kGroupRest);
    // With a goal of 0.5 the node is skipped and keeps its mark; a missing goal counts as
    // returned.
    if (goal && *goal != 1.0f) continue;
    selected.push_back(*index);
  }
  for (const std::uint32_t index : selected) {
    RetainedNode& node = tree.nodes[index];
    node.returning_to_rest = false;
    release_group_rest(store, node.node_id);
  }
}

bool has_shadow_motion(const MotionStore& store, NodeId owner) {
  if (store.is_moving(owner, prop_of(MotionChannel::IconTurn))) return true;
  for (PropId i = 0; i < kShadowChannels; ++i)
    if (store.is_moving(owner, prop_of(MotionChannel::ShadowColor, i))) return true;
  if (store.is_moving(owner, prop_of(MotionChannel::Shadow))) return true;
  // Past the first shadow channel a track counts even at rest.
  for (PropId i = 1; i < kShadowChannels; ++i)
    if (store.has_track(owner, prop_of(MotionChannel::Shadow, i))) return true;
  return false;
}

}  // namespace tarn
