/*
 * Moves nodes to new layout rects, either at once or through the frame track in the store, whose
 * four lanes hold left, top, right and bottom edges. A layout pass compares the new rect with
 * base_frame, then leaves the node alone, snaps it, starts a travel or retargets its edges one
 * group at a time. Placing a frame takes the snapping path whatever motion is under way. Both
 * shift trailing children first, while the old width is still known.
 */
#include <cmath>

#include "tarn-motion/scene/scene.h"

namespace tarn {

namespace {

bool rect_equal(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

constexpr float kGoalSlack = 0.001f;

}  // namespace

// A leading request or a travel rules this out even when both axes match the plain instant ones.
bool LayoutMotion::is_instant() const {
  LayoutMotion plain = instant();
  return horizontal == plain.horizontal && vertical == plain.vertical && !leading && !travel;
}

void Scene::set_frame_now(std::uint32_t slot, Rect r) {
  adopt(slot, prop::kFrame,
        store_.set_rect(nodes_[slot].owner, prop::kFrame, ValueKind::Geometry, r));
}

void Scene::seed_frame(std::uint32_t slot, Rect r) {
  set_frame_now(slot, r);
}

// When a parent grows from 100 to 140, dx is 40: a trailing child based at x 50 moves to 90, and
// both its x lanes shift by 40, so its width is kept.
void Scene::shift_trailing_children(std::uint32_t slot, float dx) {
  for (std::uint32_t c = links_[slot].first_child; c != kNone; c = links_[c].next_sibling) {
    SceneNode& child = nodes_[c];
    if (!child.trailing) continue;
    child.base_frame.x += dx;
    if (child.travelling) travels_[c].target.x += dx;
    mark_dirty(c);
    if (handle(c, prop::kFrame).track != kNone) {
      if (std::uint32_t track = store_.find(child.owner, prop::kFrame); track != kNone) {
        const float deltas[] = {dx, 0, dx, 0};
        store_.offset_track(track, deltas);
      }
    }
  }
}

void Scene::layout_pass(NodeId id, Rect r, const LayoutMotion& motion, LayoutShift shift) {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone) return;
  SceneNode& n = nodes_[slot];
  Rect old = n.base_frame;
  bool has_frame = handle(slot, prop::kFrame).track != kNone;
  if (rect_equal(old, r) && !n.travelling && !has_frame) return;
  if (r.width != old.width) shift_trailing_children(slot, r.width - old.width);

  bool travelling = n.travelling;
  bool instant = motion.is_instant();
  bool frame_moving = store_.is_moving(id, prop::kFrame);
  // An instant pass does not cut short a motion already bound for r. Edges are compared, not
  // sizes: a goal left edge of 10.0005 against 10 counts as the same.
  if (instant && !travelling && skip_unchanged_ && frame_moving) {
    Rect g = *store_.goal_rect(id, prop::kFrame);
    if (std::fabs(g.x - r.x) <= kGoalSlack && std::fabs(g.y - r.y) <= kGoalSlack &&
        std::fabs((g.x + g.width) - (r.x + r.width)) <= kGoalSlack &&
        std::fabs((g.y + g.height) - (r.y + r.height)) <= kGoalSlack) {
      return;
    }
  }
  // An instant pass over a resting node does not stop here; it goes on to the edge requests below.
  if (instant && (travelling || frame_moving)) {
    cancel_travel(slot);
    nodes_[slot].base_frame = r;
    set_frame_now(slot, r);
    mark_dirty(slot);
    return;
  }
  if (rect_equal(old, r) && !travelling) return;
  record_change(id, 3, motion.horizontal.spec.nominal_duration());

  // Under reduced motion a travel falls through to the edge animation.
  if (motion.travel && !store_.reduce_motion()) {
    VisualRect v = visual_rect(slot);
    nodes_[slot].base_frame = r;
    start_travel(slot, {v.x0 + shift.x, v.y0 + shift.y, v.x1 + shift.x, v.y1 + shift.y},
                 {v.vx0 + shift.vx, v.vy0 + shift.vy, v.vx1 + shift.vx, v.vy1 + shift.vy}, motion);
    return;
  }
  if (travelling) {
    // Hand the travel over to the frame without a jump: start where the
    // node is seen, with the speed it has.
    VisualRect v = visual_rect(slot);
    const SceneNode& node = nodes_[slot];
    VisualOrigin po;
    float trail = 0;
    float trail_rate = 0;
    if (node.parent != kNone) {
      po = visual_origin(node.parent);
      if (node.trailing) {
        VisualRect pv = visual_rect(node.parent);
        // The seen width of the parent may differ from its base width. Seen 130 wide against 100,
        // trail is 30, so a child seen at 180 with the parent origin at 20 starts at 180 - 20 - 30
        // = 130.
        trail = (pv.x1 - pv.x0) - nodes_[node.parent].base_frame.width;
        trail_rate = pv.vx1 - pv.vx0;
      }
    }
    Rect start{v.x0 - po.x - trail, v.y0 - po.y, v.x1 - v.x0, v.y1 - v.y0};
    const float velocities[] = {v.vx0 - po.vx - trail_rate, v.vy0 - po.vy,
                                v.vx1 - po.vx - trail_rate, v.vy1 - po.vy};
    cancel_travel(slot);
    set_frame_now(slot, start);
    std::uint32_t track = handle(slot, prop::kFrame).track;
    const float corners[] = {start.x, start.y, start.x + start.width, start.y + start.height};
    // The goals equal the current corners, so this call only gives the track its speed; the real
    // goals follow below.
    store_.animate(track, corners, MotionRequest::spring(0.5f, 0.0f), velocities);
    adopt(slot, prop::kFrame, {track, store_.epoch(track), true});
  } else if (handle(slot, prop::kFrame).track == kNone) {
    // Without a track there would be no lanes to animate from, so one is seeded at the old rect.
    seed_frame(slot, old);
  }

  nodes_[slot].base_frame = r;
  std::uint32_t track = store_.find(id, prop::kFrame);
  auto cur_span = store_.lane_values(track);
  // Copied before any retargeting, so edges whose turn has not come keep their starting values as
  // goals.
  const float cur[4] = {cur_span[0], cur_span[1], cur_span[2], cur_span[3]};
  const float t[4] = {r.x, r.y, r.x + r.width, r.y + r.height};
  auto toward = [&](float x0, float y0, float x1, float y1, const MotionRequest& request) {
    const float goals[] = {x0, y0, x1, y1};
    bool changed = store_.animate(track, goals, request);
    adopt(slot, prop::kFrame, {track, store_.epoch(track), changed});
  };
  if (!motion.leading) {
    toward(t[0], cur[1], t[2], cur[3], motion.horizontal);
    toward(t[0], t[1], t[2], t[3], motion.vertical);
  } else {
    // The edge that faces the direction of motion leads; the other trails.
    const MotionRequest& lead = *motion.leading;
    // The sums are twice the centres: from 0..100 to 50..120, 170 > 100 means right, so the right
    // edge leads. Equal sums make the left edge lead.
    bool right = t[0] + t[2] > cur[0] + cur[2];
    toward(t[0], cur[1], cur[2], cur[3], right ? motion.trailing : lead);
    toward(t[0], cur[1], t[2], cur[3], right ? lead : motion.trailing);
    bool down = t[1] + t[3] > cur[1] + cur[3];
    toward(t[0], t[1], t[2], cur[3], down ? motion.trailing : lead);
    toward(t[0], t[1], t[2], t[3], down ? lead : motion.trailing);
  }
  mark_dirty(slot);
}

void Scene::place_frame(NodeId id, Rect r) {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone) return;
  SceneNode& n = nodes_[slot];
  Rect old = n.base_frame;
  if (rect_equal(old, r) && !n.travelling && !store_.is_moving(id, prop::kFrame)) return;
  if (r.width != old.width) shift_trailing_children(slot, r.width - old.width);
  cancel_travel(slot);
  nodes_[slot].base_frame = r;
  set_frame_now(slot, r);
  mark_dirty(slot);
}

}  // namespace tarn
