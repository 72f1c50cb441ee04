/*
 * Converts scalars, points, rects and colors to float lanes for the motion store, and reads goals
 * and velocities back from them. The plain typed setters end in write_lanes, which sends an
 * existing track to write_track and everything else to set_untracked. Readers look the track up
 * with find, and those returning an optional give nullopt when there is none. Setters and readers
 * must agree on the lane layout of each type.
 */
#include <algorithm>
#include <array>

#include "tarn-motion/store/store.h"

namespace tarn {

TypedWrite MotionStore::write_lanes(NodeId owner, PropId prop, ValueKind kind,
                                    std::span<const float> lanes) {
  if (std::uint32_t existing = find(owner, prop); existing != kNone)
    return write_track(existing, owner, prop, lanes);
  return set_untracked(owner, prop, kind, lanes);
}

TypedWrite MotionStore::write_track(std::uint32_t track, NodeId owner, PropId prop,
                                    std::span<const float> lanes) {
  check_lanes(track, owner, prop, lanes.size());
  // A write equal to what the track already rests at skips set_lanes and reports false, along with
  // the current epoch.
  if (is_resting_at(track, lanes)) return {track, ids_[track].epoch, false};
  set_lanes(track, lanes);
  // The epoch is read after set_lanes, so the result carries the one in force once the write is
  // done.
  return {track, ids_[track].epoch, true};
}

TypedWrite MotionStore::set_scalar(NodeId owner, PropId prop, ValueKind kind, float v) {
  std::array<float, 1> lanes{v};
  return write_lanes(owner, prop, kind, lanes);
}

TypedWrite MotionStore::set_vec2(NodeId owner, PropId prop, ValueKind kind, float x, float y) {
  std::array<float, 2> lanes{x, y};
  return write_lanes(owner, prop, kind, lanes);
}

TypedWrite MotionStore::set_vec4(NodeId owner, PropId prop, ValueKind kind,
                                 std::array<float, 4> v) {
  return write_lanes(owner, prop, kind, v);
}

TypedWrite MotionStore::set_rect(NodeId owner, PropId prop, ValueKind kind, Rect r) {
  // Lanes hold edges, not sizes: x 10, y 20, width 30, height 40 become 10, 20, 40, 60. goal_rect
  // has to undo exactly this.
  std::array<float, 4> lanes{r.x, r.y, r.x + r.width, r.y + r.height};
  return write_lanes(owner, prop, kind, lanes);
}

TypedWrite MotionStore::set_color(NodeId owner, PropId prop, ValueKind kind, Color c) {
  return write_lanes(owner, prop, kind, encode_color(c));
}

TypedWrite MotionStore::set_fill_color(NodeId owner, float r, float g, float b, float a) {
  auto lab = srgb_to_oklab(r, g, b);
  // The Oklab lanes are premultiplied by alpha: at a = 0.5 each is halved, and at a = 0 all four
  // are zero, so a fully transparent color keeps no hue.
  std::array<float, 4> lanes{lab[0] * a, lab[1] * a, lab[2] * a, a};
  return write_lanes(owner, 7, ValueKind::Color, lanes);
}

TypedWrite MotionStore::animate_or_set_scalar(NodeId owner, PropId prop, ValueKind kind, float v,
                                              const MotionRequest& request) {
  std::uint32_t track = find(owner, prop);
  // With no track there is nothing to animate from, so the value is set directly and the request
  // goes unused.
  if (track == kNone) return set_scalar(owner, prop, kind, v);
  check_lanes(track, owner, prop, 1);
  std::array<float, 1> goal{v};
  bool changed = animate(track, goal, request);
  return {track, ids_[track].epoch, changed};
}

TrackHandle MotionStore::kick_vec2(NodeId owner, PropId prop, ValueKind kind, float x, float y,
                                   float vx, float vy, const MotionRequest& request) {
  std::array<float, 2> point{x, y};
  std::array<float, 2> velocities{vx, vy};
  std::uint32_t track = open_track(owner, prop, kind, point);
  // The point that opens the track is also the animation's goal; the velocities travel separately,
  // one per lane in x, y order.
  animate(track, point, request, velocities);
  return handle(track);
}

void MotionStore::offset_track(std::uint32_t track, std::span<const float> deltas) {
  std::uint32_t first = first_lane_[track];
  // Surplus deltas are ignored, and lanes without a delta stay as they are.
  std::size_t n = std::min<std::size_t>(deltas.size(), lane_count_[track]);
  for (std::size_t i = 0; i < n; ++i) {
    float d = deltas[i];
    if (d == 0.0f) continue;
    std::uint32_t lane = first + static_cast<std::uint32_t>(i);
    goal_[lane] += d;
    value_[lane] += d;
    // Queued steps shift too, or the track would later head for a goal in the old position. With
    // value 10, goal 30 and a step to 50, a delta of 5 gives 15, 35 and 55, so the distances left
    // to travel are unchanged.
    for (std::uint32_t r = step_head(lane); r != kNone; r = steps_[r].next)
      steps_[r].goal += d;
  }
  // Reached even when all deltas were zero, so the track is listed and its owner noted on every
  // call.
  set_list_.push_back(handle(track));
  owner_changes_.note(ids_[track].owner);
}

bool MotionStore::is_moving(NodeId owner, PropId prop) const {
  std::uint32_t track = find(owner, prop);
  return track != kNone && active_pos_[track] != kNone;
}

bool MotionStore::any_moving(std::span<const PropId> props) const {
  // Scans the active tracks of all owners, not one node's; an empty props list gives false.
  return std::ranges::any_of(active_, [&](std::uint32_t track) {
    return std::ranges::find(props, ids_[track].prop) != props.end();
  });
}

std::optional<float> MotionStore::goal_scalar(NodeId owner, PropId prop) const {
  std::uint32_t track = find(owner, prop);
  if (track == kNone) return std::nullopt;
  return final_goal(first_lane_[track]);
}

std::optional<std::array<float, 2>> MotionStore::goal_vec2(NodeId owner, PropId prop) const {
  std::uint32_t track = find(owner, prop);
  if (track == kNone) return std::nullopt;
  std::uint32_t first = first_lane_[track];
  // Reads two neighbouring lanes without checking the count, so the prop must have at least two.
  return std::array<float, 2>{final_goal(first), final_goal(first + 1)};
}

std::optional<Rect> MotionStore::goal_rect(NodeId owner, PropId prop) const {
  std::uint32_t track = find(owner, prop);
  if (track == kNone) return std::nullopt;
  auto g = track_goal4(track);
  // Turns the edge lanes back into a size: 10, 20, 40, 60 gives width 30 and height 40.
  return Rect{g[0], g[1], g[2] - g[0], g[3] - g[1]};
}

std::optional<std::array<float, 2>> MotionStore::velocity_vec2(NodeId owner, PropId prop) const {
  std::uint32_t track = find(owner, prop);
  if (track == kNone) return std::nullopt;
  std::uint32_t first = first_lane_[track];
  return std::array<float, 2>{velocity_[first], velocity_[first + 1]};
}

std::optional<std::array<float, 2>> MotionStore::live_velocity_vec2(NodeId owner,
                                                                    PropId prop) const {
  std::uint32_t track = find(owner, prop);
  if (track == kNone) return std::nullopt;
  double t = track_time(track);
  std::uint32_t first = first_lane_[track];
  // Samples both lanes at the same track time, whereas velocity_vec2 returns the stored velocities
  // as they stand.
  return std::array<float, 2>{sample_lane(first, t)[1], sample_lane(first + 1, t)[1]};
}

bool MotionStore::runtime_props_moving(NodeId owner) const {
  for (PropId prop : {88, 69, 70, 71, 72, 90, 91, 92, 93}) {
    if (is_moving(owner, prop)) return true;
  }
  return false;
}

}  // namespace tarn
