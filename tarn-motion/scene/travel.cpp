/*
 * Moves a scene node from a given starting rect to its laid-out frame, and works out where nodes
 * are drawn at the present moment. start_travel records the geometry once in travels_ and animates
 * two progress lanes, x and y, from 0 to 1; visual_rect turns that progress back into edges and
 * edge velocities. Other nodes use their frame plus the parent's drawn origin, so visual_rect,
 * frame_visual_rect and visual_origin call one another up the parent chain. The travelling flag
 * decides whether a travels_ record is read, since cancelling leaves the record in place.
 */
#include <algorithm>
#include <cmath>

#include "tarn-motion/scene/scene.h"

namespace tarn {

// o and v hold left, top, right and bottom edges and their velocities, in the space of the
// ancestor origin plus the frame. The goal is base_frame as it stands at the call.
void Scene::start_travel(std::uint32_t slot, std::array<float, 4> o, std::array<float, 4> v,
                         const LayoutMotion& motion) {
  SceneNode& n = nodes_[slot];
  Vec2 a = ancestor_origin(slot);
  float nx0 = n.base_frame.x + a.x;
  float nx1 = nx0 + n.base_frame.width;
  float ny0 = n.base_frame.y + a.y;
  float ny1 = ny0 + n.base_frame.height;
  // Least-squares fit of the corner velocities onto the corner displacements.
  auto progress_velocity = [](float d0, float d1, float v0, float v1) {
    // Two edges share one progress lane, so one rate has to stand for both. Edges 100 and 50 short
    // of their targets, moving at 200 and 100, give (20000 + 5000) / 12500 = 2. With almost no
    // distance to cover the rate is 0, which avoids dividing by zero.
    float denom = d0 * d0 + d1 * d1;
    return denom < 1e-6f ? 0.0f : (d0 * v0 + d1 * v1) / denom;
  };
  float px = progress_velocity(nx0 - o[0], nx1 - o[2], v[0], v[2]);
  float py = progress_velocity(ny0 - o[1], ny1 - o[3], v[1], v[3]);

  n.travelling = true;
  if (travels_.size() <= slot) travels_.resize(nodes_.size());
  travels_[slot] = {.from_origin = {o[0], o[1]},
                    .from_size = {o[2] - o[0], o[3] - o[1]},
                    .parent_origin = a,
                    .target = n.base_frame};
  if (std::find(travel_list_.begin(), travel_list_.end(), slot) == travel_list_.end()) {
    travel_list_.push_back(slot);
  }
  // Progress restarts at 0 because the origin just stored is where progress 0 draws the node.
  adopt(slot, prop::kTravel, store_.set_vec2(n.owner, prop::kTravel, ValueKind::Scale, 0, 0));
  std::uint32_t track = handle(slot, prop::kTravel).track;
  // Given start velocities retarget every lane they cover, so the vertical
  // request goes first over both lanes and the horizontal one then takes
  // lane 0 alone: x progress follows the horizontal request, y the vertical.
  const float both[] = {1, 1};
  const float vxy[] = {px, py};
  store_.animate(track, both, motion.vertical, vxy);
  const float along_x[] = {1};
  const float vx[] = {px};
  store_.animate(track, along_x, motion.horizontal, vx);
  // Replaces the handle kept above with one carrying the track's epoch as it stands after both
  // animate calls.
  adopt(slot, prop::kTravel, {track, store_.epoch(track), true});
  if (handle(slot, prop::kFrame).track != kNone) set_frame_now(slot, nodes_[slot].base_frame);
  mark_dirty(slot);
}

void Scene::cancel_travel(std::uint32_t slot) {
  SceneNode& n = nodes_[slot];
  n.travelling = false;
  std::erase(travel_list_, slot);
  if (std::uint32_t track = store_.find(n.owner, prop::kTravel); track != kNone) {
    store_.unlink_owner(n.owner, track);
    store_.release_lanes(track);
  }
  hold_handle(slot, prop::kTravel, TrackHandle{});
}

// Ends on the rect recorded when the travel began, even if base_frame has changed since. An
// unknown id or a node that is not travelling is ignored.
void Scene::finish_travel(NodeId id) {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone || !nodes_[slot].travelling) return;
  Rect target = travels_[slot].target;
  cancel_travel(slot);
  set_frame_now(slot, target);
  mark_dirty(slot);
}

void Scene::travel_from(NodeId id, Rect r, const LayoutMotion& motion) {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone || store_.reduce_motion()) return;
  run_presence(slot, presence_event::Arrive{});
  start_travel(slot, {r.x, r.y, r.x + r.width, r.y + r.height}, {0, 0, 0, 0}, motion);
  record_change(id, 1, motion.vertical.spec.nominal_duration());
}

void Scene::fly(NodeId source, NodeId destination, float sx, float sy, const LayoutMotion& motion) {
  std::uint32_t src = slot_of(source);
  std::uint32_t dst = slot_of(destination);
  if (src == kNone || dst == kNone) return;
  if (store_.reduce_motion()) {
    exit(source);
    run_presence(dst, presence_event::Restart{presence_desc(dst).enter_spring.request()});
    return;
  }
  // The source's drawn state is copied out first, animated values taking precedence over base
  // ones, because the source is removed at the end.
  VisualRect v = visual_rect(src);
  std::array<float, 4> radii = nodes_[src].base_radii;
  if (auto l = track_lanes(src, prop::kRadius)) std::copy(l->begin(), l->end(), radii.begin());
  std::array<float, 4> fill = nodes_[src].base_fill;
  // The fill track holds premultiplied Oklab while base_fill is sRGB, so the lanes are converted
  // to match it.
  if (auto l = track_lanes(src, prop::kFill)) fill = premul_oklab_to_srgb(*l);
  std::array<float, 4> dst_radii = nodes_[dst].base_radii;
  std::array<float, 4> dst_fill = nodes_[dst].base_fill;

  run_presence(dst, presence_event::Arrive{});
  start_travel(dst, {v.x0 + sx, v.y0 + sy, v.x1 + sx, v.y1 + sy}, {v.vx0, v.vy0, v.vx1, v.vy1},
               motion);
  adopt(dst, prop::kRadius, store_.set_vec4(destination, prop::kRadius, ValueKind::Radius, radii));
  retarget_vec4(dst, prop::kRadius, ValueKind::Radius, dst_radii, motion.horizontal);
  adopt(dst, prop::kFill, store_.set_fill_color(destination, fill[0], fill[1], fill[2], fill[3]));
  auto lab = srgb_to_oklab(dst_fill[0], dst_fill[1], dst_fill[2]);
  float a = dst_fill[3];
  // The goal is premultiplied like the track: a lightness of 0.8 at alpha 0.5 becomes 0.4.
  retarget_vec4(dst, prop::kFill, ValueKind::Color, {lab[0] * a, lab[1] * a, lab[2] * a, a},
                motion.vertical);
  record_change(destination, 11, motion.vertical.spec.nominal_duration());
  remove_node(src);
}

// Expresses the travel as a plain shift from the frame, which works only while both rects have the
// same size. The tolerance is 1/64 of a device pixel, so 1/128 of a layout unit at scale factor 2.
std::optional<VisualOrigin> Scene::travel_offset(NodeId id) const {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone || !nodes_[slot].travelling) return std::nullopt;
  VisualRect t = visual_rect(slot);
  VisualRect f = frame_visual_rect(slot);
  float tolerance = 1.0f / (64.0f * store_.scale_factor());
  if (std::fabs((t.x1 - t.x0) - (f.x1 - f.x0)) > tolerance ||
      std::fabs((t.y1 - t.y0) - (f.y1 - f.y0)) > tolerance) {
    return std::nullopt;
  }
  return VisualOrigin{t.x0 - f.x0, t.vx0 - f.vx0, t.y0 - f.y0, t.vy0 - f.vy0};
}

VisualRect Scene::visual_rect(std::uint32_t slot) const {
  const SceneNode& n = nodes_[slot];
  VisualRect r;
  if (n.travelling) {
    const TravelRecord& tr = travels_[slot];
    // Without a valid handle, progress counts as 1 and the node is drawn at rest on its target.
    Vec2 p{1, 1};
    Vec2 q{0, 0};
    if (valid_handle(slot, prop::kTravel)) {
      std::uint32_t track = handle(slot, prop::kTravel).track;
      auto values = store_.lane_values(track);
      auto velocities = store_.lane_velocities(track);
      p = {values[0], values[1]};
      q = {velocities[0], velocities[1]};
    }
    const Vec2 h = tr.from_origin, s = tr.from_size, pa = tr.parent_origin;
    const Rect& t = tr.target;
    // Distances run from the starting edges to the target, using the parent origin recorded at the
    // start, so a parent that moves later does not shift the path. An edge going from 10 to 110
    // sits at 35 when progress is 0.25, and progress above 1 overshoots.
    float dx0 = t.x + pa.x - h.x;
    float dy0 = t.y + pa.y - h.y;
    float dx1 = t.x + t.width + pa.x - h.x - s.x;
    float dy1 = t.y + t.height + pa.y - h.y - s.y;
    r.x0 = h.x + dx0 * p.x;
    r.vx0 = dx0 * q.x;
    r.y0 = h.y + dy0 * p.y;
    r.vy0 = dy0 * q.y;
    r.x1 = (h.x + s.x) + dx1 * p.x;
    r.vx1 = dx1 * q.x;
    r.y1 = (h.y + s.y) + dy1 * p.y;
    r.vy1 = dy1 * q.y;
    return r;
  }
  return frame_visual_rect(slot);
}

VisualRect Scene::frame_visual_rect(std::uint32_t slot) const {
  const SceneNode& n = nodes_[slot];
  VisualRect r;
  if (std::uint32_t track = store_.find(n.owner, prop::kFrame); track != kNone) {
    auto l = store_.lane_values(track);
    auto v = store_.lane_velocities(track);
    // The frame track's lanes are the four edges, not a position and a size.
    r = {l[0], v[0], l[1], v[1], l[2], v[2], l[3], v[3]};
  } else {
    const Rect& f = n.base_frame;
    r = {f.x, 0, f.y, 0, f.x + f.width, 0, f.y + f.height, 0};
  }
  if (n.parent != kNone) {
    VisualOrigin po = visual_origin(n.parent);
    r.x0 += po.x;
    r.x1 += po.x;
    r.vx0 += po.vx;
    r.vx1 += po.vx;
    r.y0 += po.y;
    r.y1 += po.y;
    r.vy0 += po.vy;
    r.vy1 += po.vy;
    // A trailing child keeps its distance to the parent's right edge. A parent with base width 300
    // drawn at 260 gives a grow of -40, added to both edges so the child's width is unchanged.
    if (n.trailing) {
      VisualRect pv = visual_rect(n.parent);
      float grow = (pv.x1 - pv.x0) - nodes_[n.parent].base_frame.width;
      float rate = pv.vx1 - pv.vx0;
      r.x0 += grow;
      r.x1 += grow;
      r.vx0 += rate;
      r.vx1 += rate;
    }
  }
  return r;
}

VisualOrigin Scene::visual_origin(std::uint32_t slot) const {
  const SceneNode& n = nodes_[slot];
  VisualRect r = visual_rect(slot);
  VisualOrigin o{r.x0, r.vx0, r.y0, r.vy0};
  if (std::uint32_t track = store_.find(n.owner, prop::kOffset); track != kNone) {
    auto l = store_.lane_values(track);
    auto v = store_.lane_velocities(track);
    o.x += l[0];
    o.y += l[1];
    o.vx += v[0];
    o.vy += v[1];
  }
  if (store_.reduce_motion()) return o;
  // Presence runs from 0, absent, to 1, present; a node without a valid handle counts as present.
  float c = 1;
  float d = 0;
  if (valid_handle(slot, prop::kPresence)) {
    std::uint32_t track = handle(slot, prop::kPresence).track;
    c = store_.lane_values(track)[0];
    d = store_.lane_velocities(track)[0];
  }
  const PresencePose& pp = present_pose(slot);
  const PresencePose& ap = absent_pose(slot);
  Vec2 size{r.x1 - r.x0, r.y1 - r.y0};
  Vec2 rate{r.vx1 - r.vx0, r.vy1 - r.vy0};
  float fx = c * pp.fraction_x + (1 - c) * ap.fraction_x;
  float fy = c * pp.fraction_y + (1 - c) * ap.fraction_y;
  // Fractions are relative to the drawn size: absent 1, present 0 and c = 0.25 give fx = 0.75,
  // which is 150 at width 200.
  o.x += c * pp.offset_x + (1 - c) * ap.offset_x + fx * size.x;
  o.y += c * pp.offset_y + (1 - c) * ap.offset_y + fy * size.y;
  // This is the time derivative of the position above by the product rule: d changes the pose
  // blend and rate changes the size that the fraction multiplies.
  o.vx +=
      d * (pp.offset_x - ap.offset_x) + d * (pp.fraction_x - ap.fraction_x) * size.x + fx * rate.x;
  o.vy +=
      d * (pp.offset_y - ap.offset_y) + d * (pp.fraction_y - ap.fraction_y) * size.y + fy * rate.y;
  return o;
}

}  // namespace tarn
