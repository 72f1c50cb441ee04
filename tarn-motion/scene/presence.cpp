/*
 * Carries a node through entering, being present and leaving. One presence value blends two poses,
 * the absent one at 0 and the present one at 1. presence_step holds the rules: it changes only the
 * record and the epoch it is given and answers with a list of actions. run_presence loads the
 * record, takes the step, stores the result on the node and only then applies the actions, in
 * their order, to the presence track and the scene. The Scene methods below it check the node's
 * state, gather poses and springs into an event and hand it over.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tarn-motion/scene/scene.h"

namespace tarn {

namespace {

constexpr std::uint32_t kPresenceBits = 20;
// Below this a presence value counts as the absent end, where the re-basing in an exit would
// divide by almost nothing.
constexpr float kNearlyZero = 0.001f;
// An exit that starts at the absent end with less opacity than this removes the node at once,
// without a motion.
constexpr float kInvisible = 0.001953125f;  // 2^-9
// An exiting node that fades below this becomes a candidate, even while its presence is still
// moving.
constexpr float kFadedOut = 0.003921569f;   // 1/255

using Kind = PresenceActionKind;

PresenceAction set_now(float v) {
  return {Kind::SetNow, v, 0, ClipEdge::None, {}, 0};
}
PresenceAction animate_to(float v, const MotionRequest& r) {
  return {Kind::Animate, v, 0, ClipEdge::None, r, 0};
}
// The action's first value carries a duration here, where SetNow and Animate carry a presence
// value in it.
PresenceAction change(const MotionRequest& r) {
  return {Kind::RecordChange, r.spec.nominal_duration(), 0, ClipEdge::None, {}, kPresenceBits};
}
PresenceAction simple(Kind k) {
  return {k, 0, 0, ClipEdge::None, {}, 0};
}
PresenceAction pivot(Vec2 p) {
  return {Kind::SetPivot, p.x, p.y, ClipEdge::None, {}, 0};
}
PresenceAction clip(float softness, ClipEdge edge) {
  return {Kind::SetClip, softness, 0, edge, {}, 0};
}

// Applies `f` to the eight pose values other than the level.
template <class F>
PresencePose map_pose(const PresencePose& a, const PresencePose& b, F f) {
  // The copy keeps the level of `a`, so a caller that wants another level must set it afterwards.
  PresencePose out = a;
  out.opacity = f(a.opacity, b.opacity);
  out.scale = f(a.scale, b.scale);
  out.offset_x = f(a.offset_x, b.offset_x);
  out.offset_y = f(a.offset_y, b.offset_y);
  out.fraction_x = f(a.fraction_x, b.fraction_x);
  out.fraction_y = f(a.fraction_y, b.fraction_y);
  out.blur = f(a.blur, b.blur);
  out.clip = f(a.clip, b.clip);
  return out;
}

// x·present + (1 − x)·absent over all nine values.
PresencePose blend(const PresenceRecord& p, float x) {
  auto lerp = [x](float present, float absent) { return x * present + (1 - x) * absent; };
  PresencePose out = map_pose(p.present, p.absent, lerp);
  out.level = lerp(p.present.level, p.absent.level);
  return out;
}

}  // namespace

PresencePose clamp_pose(const PoseDesc& d) {
  PresencePose p;
  p.opacity = std::clamp(d.opacity, 0.0f, 1.0f);
  p.level = std::clamp(d.level, 0.0f, 1.0f);
  // The lowest flag bit widens the scale range: a scale of 0.7 is raised to 0.9 without the bit
  // and stays 0.7 with it.
  float lower = (d.flags & 1) != 0 ? 0.5f : 0.9f;
  // Max first, then min, as fmax and fmin would give them (a NaN scale
  // takes the lower bound) without a call to each for every mounted node.
  const float raised = d.scale > lower ? d.scale : lower;
  p.scale = raised < 1.1f ? raised : 1.1f;
  p.offset_x = d.offset_x;
  p.offset_y = d.offset_y;
  p.fraction_x = d.fraction_x;
  p.fraction_y = d.fraction_y;
  // Blur is kept only for a pose that stays in place. A blur of 3 with an offset_x of 1 becomes 0.
  bool still = d.offset_x == 0 && d.offset_y == 0 && d.fraction_x == 0 && d.fraction_y == 0;
  p.blur = still ? std::clamp(d.blur, 0.0f, 4.0f) : 0.0f;
  // The clip is a weight of 0 or 1 that blends like the other values; its softness and edge reach
  // the node through SetClip.
  p.clip = d.clip_edge != ClipEdge::None ? 1.0f : 0.0f;
  return p;
}

// Tells whether the blend at presence 1 is exactly the identity pose. An infinite absent value
// spoils it, since 0 times infinity is NaN.
bool blends_to_identity(const PresenceRecord& record) {
  const PresencePose& a = record.absent;
  // What the blend at g = 1 adds of the absent pose: a zero for each
  // value, unless one is infinite or NaN.
  const float dropped = 0.0f * a.opacity + 0.0f * a.scale + 0.0f * a.offset_x + 0.0f * a.offset_y +
                        0.0f * a.fraction_x + 0.0f * a.fraction_y + 0.0f * a.blur + 0.0f * a.clip +
                        0.0f * a.level;
  // Bit for bit, so that a negative zero takes the blend's own road.
  return dropped == 0.0f && std::memcmp(&record.present, &kIdentityPose, sizeof(PresencePose)) == 0;
}

// The epoch advances on Enter, on Complete and on an Exit that goes ahead. The other events, and
// an Exit that is ignored or removes the node, leave it alone.
PresenceActions presence_step(PresenceRecord& rec, std::uint32_t& epoch,
                              const PresenceEvent& event) {
  namespace ev = presence_event;
  const PresencePose identity;
  PresenceActions out;
  if (auto* m = std::get_if<ev::Mount>(&event)) {
    rec.absent = m->pose;
    rec.present = identity;
    if (m->animate) {
      rec.state = PresenceState::Entering;
      out.push(set_now(0));
      out.push(animate_to(1, m->request));
      out.push(change(m->request));
    } else {
      rec.state = PresenceState::Present;
      // A node without a presence track already reads as 1, so a mount without animation need not
      // open one.
      out.push({Kind::SetNowUnlessUntouched, 1, 0, ClipEdge::None, {}, 0});
    }
  } else if (auto* e = std::get_if<ev::Enter>(&event)) {
    epoch += 1;
    float a = e->value;
    if (a <= kNearlyZero) {
      // At the absent end the new pose is taken whole. Further in, the event's pose is not used,
      // because the node must start from what it shows.
      rec.absent = e->pose;
    } else {
      // Re-base the absent pose so that the node looks unchanged at a.
      PresencePose seen = blend(rec, a);
      // Solves a · 1 + (1 − a) · absent = seen for the absent value. At a = 0.5 with a seen
      // opacity of 0.6 it gives (0.6 − 0.5) / 0.5 = 0.2, and the blend is 0.6 again. The floor
      // keeps the division finite at a = 1.
      float keep = std::fmax(1 - a, 0.001f);
      float level = rec.absent.level;
      rec.absent =
          map_pose(seen, identity, [a, keep](float s, float i) { return (s - i * a) / keep; });
      rec.absent.level = level;
    }
    rec.state = PresenceState::Entering;
    rec.present = identity;
    // A track write marks the node dirty only if the track changed, but here the poses have
    // changed as well.
    out.push(simple(Kind::MarkDirty));
    out.push(animate_to(1, e->request));
    out.push(change(e->request));
  } else if (auto* c = std::get_if<ev::Complete>(&event)) {
    epoch += 1;
    rec.state = PresenceState::Present;
    rec.absent = c->pose;
    rec.present = identity;
    out.push(pivot(c->pivot));
    out.push(clip(c->clip_softness, c->clip_edge));
    out.push(set_now(1));
  } else if (std::holds_alternative<ev::Arrive>(event)) {
    rec.state = PresenceState::Present;
    rec.absent = identity;
    out.push(set_now(1));
  } else if (auto* r = std::get_if<ev::Restart>(&event)) {
    // Both poses and the epoch stay; only the motion begins again from 0, and no change is
    // recorded.
    rec.state = PresenceState::Entering;
    out.push(set_now(0));
    out.push(animate_to(1, r->request));
  } else if (auto* x = std::get_if<ev::Exit>(&event)) {
    // A second exit would re-base the poses and advance the epoch again, so the first one stands.
    if (rec.state == PresenceState::Exiting) return out;
    float m = x->value;
    float seen_opacity = m * rec.present.opacity + (1 - m) * rec.absent.opacity;
    // Both tests are needed: an absent pose with opacity 0.5 is still seen at m = 0 and has to
    // leave by a motion.
    if (m < kNearlyZero && seen_opacity < kInvisible) {
      out.push(simple(Kind::RemoveNow));
      return out;
    }
    const PresencePose& target = x->pose;
    PresencePose present;
    if (m >= 0.999f) {
      present = identity;
    } else if (m >= kNearlyZero) {
      // Re-base the present pose so that the node looks unchanged at m.
      PresencePose seen = blend(rec, m);
      // Solves m · present + (1 − m) · target = seen for the present value. At m = 0.5 with a seen
      // opacity of 0.6 and a target of 0 it gives 1.2, so a re-based value may lie outside the
      // usual range; the blend at m is 0.6 again.
      float keep = std::fmax(m, 0.001f);
      present = map_pose(seen, target, [keep](float s, float t) { return (s - t) / keep + t; });
      present.level = rec.present.level;
    } else {
      // What is seen becomes the present pose itself, and the value is set to 1 below to match,
      // which avoids dividing by a tiny m.
      present = blend(rec, m);
    }
    epoch += 1;
    rec.state = PresenceState::Exiting;
    rec.absent = target;
    rec.present = present;
    if (target.scale != 1.0f) out.push(pivot(x->pivot));
    if (x->clip_edge != ClipEdge::None) out.push(clip(x->clip_softness, x->clip_edge));
    out.push(simple(Kind::MarkDirty));
    // The track must exist before Animate runs: retarget writes the goal at once where it finds no
    // track, and an untouched node would jump to 0.
    out.push(m < kNearlyZero ? set_now(1) : simple(Kind::SetOneIfUntouched));
    out.push(animate_to(0, x->request));
    out.push(change(x->request));
  } else if (std::holds_alternative<ev::Settled>(event)) {
    if (rec.state == PresenceState::Entering) {
      rec.state = PresenceState::Present;
    } else if (rec.state == PresenceState::Exiting) {
      // The state stays Exiting; the node is only put forward here, not removed.
      out.push(simple(Kind::AddCandidate));
    }
  } else if (auto* f = std::get_if<ev::Fade>(&event)) {
    // The opacity part of the blend, at the event's value. From 1 to 0, a value of 0.003 gives
    // 0.003, which is under 1/255.
    if (rec.state == PresenceState::Exiting &&
        (rec.present.opacity - rec.absent.opacity) * f->value + rec.absent.opacity < kFadedOut) {
      out.push(simple(Kind::AddCandidate));
    }
  }
  return out;
}

float Scene::presence_value(std::uint32_t slot) const {
  auto l = track_lanes(slot, prop::kPresence);
  return l ? (*l)[0] : 1.0f;
}

// Fade and Settled can both put the same slot forward, so it is listed once.
void Scene::add_candidate(std::uint32_t slot) {
  if (std::find(candidates_.begin(), candidates_.end(), slot) == candidates_.end()) {
    candidates_.push_back(slot);
  }
}

void Scene::run_presence(std::uint32_t slot, const PresenceEvent& event) {
  SceneNode& n = nodes_[slot];
  const bool was_exiting = n.presence_state == PresenceState::Exiting;
  PresenceRecord presence = presence_record(slot);
  const PresenceActions actions = presence_step(presence, n.presence_epoch, event);
  // The stepped record is stored before the actions run, because one of them may remove the node.
  n.presence_state = presence.state;
  n.identity_pose = blends_to_identity(presence);
  keep_poses(slot, presence);
  count_exit(was_exiting, n.presence_state == PresenceState::Exiting);
  apply_presence_actions(slot, actions);
}

void Scene::apply_presence_actions(std::uint32_t slot, const PresenceActions& actions) {
  NodeId id = nodes_[slot].owner;
  auto untouched = [&] {
    return handle(slot, prop::kPresence).track == kNone && !store_.has_track(id, prop::kPresence);
  };
  auto set_presence = [&](float v) {
    adopt(slot, prop::kPresence, store_.set_scalar(id, prop::kPresence, ValueKind::Presence, v));
  };
  for (const PresenceAction& a : actions.view()) {
    SceneNode& n = nodes_[slot];
    switch (a.kind) {
      case Kind::SetNow:
        set_presence(a.a);
        break;
      case Kind::SetNowUnlessUntouched:
        if (!(untouched() && a.a == 1.0f)) set_presence(a.a);
        break;
      case Kind::SetOneIfUntouched:
        if (untouched()) set_presence(1.0f);
        break;
      case Kind::Animate:
        retarget_scalar(slot, prop::kPresence, ValueKind::Presence, a.a, a.request);
        break;
      case Kind::MarkDirty:
        mark_dirty(slot);
        break;
      case Kind::SetPivot:
        n.pivot = {a.a, a.b};
        break;
      case Kind::SetClip:
        n.clip_softness = a.a;
        n.clip_edge = a.edge;
        break;
      case Kind::AddCandidate:
        add_candidate(slot);
        break;
      case Kind::RemoveNow:
        remove_node(slot);
        // The node is gone, so no later action may touch its slot.
        return;
      case Kind::RecordChange:
        record_change(id, a.bits, a.a);
        break;
    }
  }
}

void Scene::exit(NodeId id) {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone || nodes_[slot].presence_state == PresenceState::Exiting) return;
  const PresenceDesc& desc = presence_desc(slot);
  const PoseDesc& d = desc.exit;
  PresencePose pose = clamp_pose(d);
  // Whatever the exit pose asks for, the node ends invisible, which also lets the Fade test be
  // met.
  pose.opacity = 0;
  run_presence(slot, presence_event::Exit{presence_value(slot),
                                          pose,
                                          {d.pivot_x, d.pivot_y},
                                          d.clip_softness,
                                          d.clip_edge,
                                          desc.exit_spring.request()});
}

void Scene::update_presence(NodeId id, const PresenceDesc& desc) {
  std::uint32_t slot = slot_of(id);
  // A leaving node keeps the description it began to leave with.
  if (slot == kNone || nodes_[slot].presence_state == PresenceState::Exiting) return;
  set_presence_desc(slot, desc);
}

// Checks no state itself. It starts from the current presence value, so a node caught partway out
// turns round from where it is.
void Scene::enter(std::uint32_t slot) {
  const PresenceDesc& desc = presence_desc(slot);
  run_presence(slot, presence_event::Enter{presence_value(slot),
                                           descs_.enter_pose(nodes_[slot].presence_desc),
                                           desc.enter_spring.request()});
}

void Scene::replay_enter(NodeId id) {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone || nodes_[slot].presence_state != PresenceState::Present) return;
  // With the value at 0 first, Enter takes the enter pose whole, and the motion finds a track to
  // run on.
  adopt(slot, prop::kPresence, store_.set_scalar(id, prop::kPresence, ValueKind::Presence, 0.0f));
  enter(slot);
}

void Scene::complete_enter(NodeId id) {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone || nodes_[slot].presence_state != PresenceState::Entering) return;
  const PoseDesc& d = presence_desc(slot).enter;
  run_presence(slot, presence_event::Complete{d.clip_softness,
                                              d.clip_edge,
                                              descs_.enter_pose(nodes_[slot].presence_desc),
                                              {d.pivot_x, d.pivot_y}});
}

void Scene::skip_pending_enter(NodeId id) {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone || nodes_[slot].presence_state != PresenceState::Entering) return;
  auto l = track_lanes(slot, prop::kPresence);
  // An entrance that has visibly begun, at 0.001 or more, is left to run.
  if (l && (*l)[0] < kNearlyZero) complete_enter(id);
}

// Starts the entrance over only while its motion is still running; one that has stopped is left as
// it is.
void Scene::rearm_presence(NodeId id) {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone || nodes_[slot].presence_state != PresenceState::Entering ||
      !handle_moving(slot, prop::kPresence))
    return;
  run_presence(slot, presence_event::Restart{presence_desc(slot).enter_spring.request()});
}

}  // namespace tarn
