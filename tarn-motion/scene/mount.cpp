#include <cmath>

#include "tarn-motion/scene/scene.h"

namespace tarn {

namespace {

bool rect_equal(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The enter of a plain fade: nothing but opacity from 0.
bool is_plain_fade(const PoseDesc& d, float delay) {
  return delay <= 0 && d.opacity == 0 && d.scale == 1 && d.pivot_x == 0.5f && d.pivot_y == 0.5f &&
         d.offset_x == 0 && d.offset_y == 0 && d.fraction_x == 0 && d.fraction_y == 0 &&
         d.blur == 0 && d.level == 1 && d.flags == 0 && d.clip_edge == ClipEdge::None;
}

bool differs_from_identity(const PresencePose& p, ClipEdge edge) {
  return edge != ClipEdge::None || p.scale != 1 || p.opacity != 1 || p.blur != 0 || p.level != 1 ||
         p.offset_x != 0 || p.offset_y != 0 || p.fraction_x != 0 || p.fraction_y != 0;
}

}  // namespace

// Children mounted inside a parent still in the first half of its own enter
// ride along with it instead of animating by themselves.
bool Scene::enter_animates(std::uint32_t parent, bool animate, bool plain_fade,
                           bool differs) const {
  bool default_rule = animate && differs;
  std::uint32_t a = parent;
  if (plain_fade) {
    while (a != kNone && nodes_[a].presence_state == PresenceState::Present)
      a = nodes_[a].parent;
  } else if (nodes_[a].presence_state == PresenceState::Present) {
    a = kNone;
  }
  if (a == kNone) return default_rule;
  if (nodes_[a].presence_state == PresenceState::Exiting) return false;
  if (handle(a, prop::kPresence).track == kNone) return default_rule;
  auto q = track_lanes(a, prop::kPresence);
  return animate && (!q || (*q)[0] >= 0.5f) && differs;
}

// Inline: a first commit mounts every node of its tree with it.
[[gnu::always_inline]] inline std::uint32_t Scene::hold_mount_presence(const MountDesc& d) {
  if (!(d.same_presence && descs_.hold_again(last_mount_.desc, last_mount_.frees)))
    last_mount_.desc = descs_.hold(d.presence);
  last_mount_.frees = descs_.frees();
  return last_mount_.desc;
}

std::uint32_t Scene::mount(NodeId id, const MountDesc& d, bool animate, float delay) {
  if (std::uint32_t slot = slot_of(id); slot != kNone) {
    set_presence_desc(slot, d.presence);
    last_mount_ = {nodes_[slot].presence_desc, descs_.frees()};
    if (nodes_[slot].presence_state == PresenceState::Exiting) {
      if (!animate) {
        const PoseDesc& e = d.presence.enter;
        run_presence(slot,
                     presence_event::Complete{
                         e.clip_softness, e.clip_edge, clamp_pose(e), {e.pivot_x, e.pivot_y}});
        layout_pass(id, d.frame, LayoutMotion::instant());
        return slot;
      }
      enter(slot);
    }
    if (rect_equal(nodes_[slot].base_frame, d.frame) || nodes_[slot].travelling) return slot;
    layout_pass(id, d.frame, LayoutMotion::remount());
    return slot;
  }
  return mount_new(id, d, animate, delay);
}

std::uint32_t Scene::mount_new(NodeId id, const MountDesc& d, bool animate, float delay) {
  const std::uint32_t parent = parent_slot(id, d.parent);
  const PoseDesc& e = d.presence.enter;
  const std::uint32_t desc = hold_mount_presence(d);
  const PresencePose& pose = descs_.enter_pose(desc);
  // A mount asked not to animate never does, whatever its ancestors do, so
  // an instant commit's nodes skip their pose's look and the walk up their
  // ancestors.
  bool animates = false;
  if (animate) {
    const bool differs = differs_from_identity(pose, e.clip_edge);
    animates = parent == kNone ? differs
                               : enter_animates(parent, animate, is_plain_fade(e, delay), differs);
  }

  // Built whole, as every new node's is; its presence description is the
  // one `desc` holds, not copied again.
  const NodeBase init{.frame = d.frame,
                      .radii = d.radii,
                      .fill = d.fill,
                      .opacity = d.opacity,
                      .pivot = {e.pivot_x, e.pivot_y},
                      .clip_softness = e.clip_softness,
                      .clip_edge = e.clip_edge};
  // A mount at rest leaves the node present on its pose, and its one
  // presence action, setting the presence to 1 unless untouched, finds a
  // node just built untouched unless the store kept a presence track for
  // its id. Without such a track the machine has nothing to do, and a
  // first commit mounts thousands of nodes so; whether that record blends
  // to the identity is the description's to say.
  if (!animates && !store_.has_track(id, prop::kPresence)) {
    return insert_held(
        id, parent, init,
        HeldPresence{PresenceState::Present, descs_.rests_on_identity(desc), 0, desc});
  }

  // Only an enter that animates reads its request. The mount leaves the
  // node on its description's poses, as the one at rest does.
  MotionRequest request;
  if (animates) {
    request = d.presence.enter_spring.request();
    request.delay = delay > 0 && std::isfinite(delay) ? delay : 0.0f;
  }
  PresenceRecord record;
  std::uint32_t epoch = 0;
  PresenceActions actions =
      presence_step(record, epoch, presence_event::Mount{animates, pose, request});
  std::uint32_t slot = insert_held(id, parent, init, held_presence(record, epoch, desc));
  apply_presence_actions(slot, actions);
  return slot;
}

}  // namespace tarn
