/*
 * Sets, animates and reads the channels of a node. A value lives in one of three places: a track
 * in the store, a resting colour for channels past the scene's own, or the node's base value.
 * Setters avoid opening a track for a value the base already shows; other track writes go to the
 * store, and adopt then keeps the handle and marks the node dirty. Animations first seed a track
 * from the base so that the motion has a start, then retarget it. A resting colour must be turned
 * into a track before its channel is written through the store.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "tarn-motion/scene/scene.h"

namespace tarn {

namespace {

// The largest difference per lane at which a new value still counts as the goal a motion is
// already heading for.
constexpr float kGoalSlack = 0.001f;

std::size_t lanes_of(PropId p) {
  // Indexed by channel number, so the entries must stay in the order of the PropId values.
  static constexpr std::size_t kLanes[prop::kChannels] = {1, 4, 2, 1, 1, 1, 4, 4, 4, 2, 1, 2};
  return p < prop::kChannels ? kLanes[p] : 0;
}

// Compares as many lanes as `a` has, so `b` must be at least as long. A NaN equals nothing, which
// means such a value is written and not skipped.
bool lanes_equal(std::span<const float> a, std::span<const float> b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

// A frame's lanes are its corners, so that a rectangle read back from them
// is rounded as a track's would be.
MotionValue frame_lanes(const Rect& f) {
  return MotionValue{f.x, f.y, f.x + f.width, f.y + f.height};
}

// The reverse of frame_lanes: a frame at 10, 20 sized 100 by 50 has the lanes 10, 20, 110, 70, and
// the subtraction gives 100 and 50 back.
Rect rect_of_lanes(std::span<const float, 4> l) {
  return Rect{l[0], l[1], l[2] - l[0], l[3] - l[1]};
}

// A colour goal as it would be displayed: alpha clamped, channels clamped to
// linear sRGB, encoded again.
MotionValue displayable(std::span<const float> lanes) {
  return encode_color(premul_oklab_to_linear_srgb(lanes));
}

}  // namespace

// The range is tested first, since a channel past the scene's own has no handle to look at.
bool Scene::valid_handle(std::uint32_t slot, PropId p) const {
  return p < prop::kChannels && store_.is_valid(handle(slot, p));
}

bool Scene::handle_moving(std::uint32_t slot, PropId p) const {
  return valid_handle(slot, p) && store_.is_active(handle(slot, p).track);
}

// Keeps the held bit and the handle in step. frame_rect_at trusts a clear bit to mean that there
// is no track, so a handle stored without its bit would hide the track's frame. The channel must
// be below kChannels.
void Scene::hold_handle(std::uint32_t slot, PropId p, TrackHandle h) {
  const auto bit = static_cast<std::uint16_t>(1u << p);
  std::uint16_t& held = nodes_[slot].held;
  // For channel 3 the bit is 8: holding a track turns a mask of 1 into 9, and an empty handle
  // turns it back into 1.
  held = static_cast<std::uint16_t>(h.track != kNone ? held | bit : held & ~bit);
  if (slot >= handles_.size()) {
    // A slot past the end holds nothing, so clearing it needs no new row.
    if (h.track == kNone) return;
    handles_.resize(slot + 1);
  }
  handles_[slot][p] = h;
}

// A channel past the scene's own gets no handle; its track is found by node and channel in the
// store. A write that changed nothing leaves the node as clean or dirty as it was.
void Scene::adopt(std::uint32_t slot, PropId p, TypedWrite write) {
  if (p < prop::kChannels) hold_handle(slot, p, write.handle());
  if (write.changed) mark_dirty(slot);
}

// What a channel shows while nothing has written to it. Four lanes come back whatever the channel
// uses, with unused ones at 0, and a channel without a base gives nothing.
std::optional<MotionValue> Scene::base_lanes(std::uint32_t slot, PropId p) const {
  const SceneNode& n = nodes_[slot];
  switch (p) {
    case prop::kOpacity:
      return MotionValue{n.base_opacity, 0, 0, 0};
    case prop::kFrame:
      return frame_lanes(n.base_frame);
    case prop::kScale:
    case prop::kPresence:
      return MotionValue{1, 0, 0, 0};
    case prop::kOffset:
    case prop::kRotation:
    case prop::kBlur:
    case prop::kMask:
      return MotionValue{0, 0, 0, 0};
    case prop::kRadius:
      return n.base_radii;
    case prop::kFill: {
      const auto& c = n.base_fill;
      auto lab = srgb_to_oklab(c[0], c[1], c[2]);
      // Premultiplied like the lanes of a colour track: with alpha 0.5 a lightness of 0.8 is held
      // as 0.4.
      return MotionValue{lab[0] * c[3], lab[1] * c[3], lab[2] * c[3], c[3]};
    }
    default:
      return std::nullopt;
  }
}

// Reads the lanes as a colour whatever the channel is, so it should be asked only about colour
// channels.
std::optional<Color> Scene::base_color(std::uint32_t slot, PropId p) const {
  auto lanes = base_lanes(slot, p);
  if (!lanes) return std::nullopt;
  return premul_oklab_to_linear_srgb(*lanes);
}

// Reads the lanes as corners whatever the channel is, so it suits only channels that hold a frame.
std::optional<Rect> Scene::base_rect(std::uint32_t slot, PropId p) const {
  auto l = base_lanes(slot, p);
  if (!l) return std::nullopt;
  return rect_of_lanes(*l);
}

// A resting colour counts as a track here. Otherwise a write equal to the base would be skipped
// while another colour was still held.
bool Scene::has_track(std::uint32_t slot, PropId p) const {
  if (p < prop::kChannels && handle(slot, p).track != kNone) return true;
  return store_.has_track(nodes_[slot].owner, p) || resting_colours_.find(slot, p) != nullptr;
}

// Moves the colour out of the resting list and into a track with the same lanes, so that a motion
// started next begins from the colour on show.
void Scene::track_resting_colour(std::uint32_t slot, PropId p) {
  if (const std::optional<RestingColours::Colour> c = resting_colours_.take(slot, p))
    (void)store_.open_track(nodes_[slot].owner, p, c->kind, c->lanes);
}

// Gives a view of the store's lanes, not a copy, so read it before writing to the store again. A
// stale handle gives nothing.
std::optional<std::span<const float>> Scene::track_lanes(std::uint32_t slot, PropId p) const {
  if (p >= prop::kChannels) return std::nullopt;
  TrackHandle h = handle(slot, p);
  if (h.track == kNone || h.track >= store_.track_count() || !store_.is_valid(h)) {
    return std::nullopt;
  }
  return store_.lane_values(h.track);
}

// Lets a setter leave a running motion alone when it is already heading for the value being set,
// where a write would cut it short.
bool Scene::skip_moving_goal(NodeId id, PropId p, std::span<const float> lanes) const {
  return skip_unchanged_ && moving_toward(store_.find(id, p), lanes);
}

bool Scene::moving_toward(std::uint32_t track, std::span<const float> lanes) const {
  // A track at rest is never skipped here; its write goes on to the store.
  if (track == kNone || !store_.is_active(track)) return false;
  std::uint32_t first = store_.first_lane(track);
  std::size_t n = std::min<std::size_t>(lanes.size(), store_.lane_count(track));
  for (std::size_t i = 0; i < n; ++i) {
    float goal = store_.final_goal(first + static_cast<std::uint32_t>(i));
    // Written as a negated test so that a NaN counts as different. Against a goal of 1, a value of
    // 1.0005 is near enough and 1.002 is not.
    if (!(std::fabs(goal - lanes[i]) <= kGoalSlack)) return false;
  }
  return true;
}

// Uses the handle to spare a lookup, but only if the track still belongs to this node and channel;
// otherwise the store is searched.
std::uint32_t Scene::track_of(std::uint32_t slot, NodeId id, PropId p) const {
  if (p < prop::kChannels) {
    const TrackHandle h = handle(slot, p);
    if (store_.is_valid(h) && store_.owner_of(h.track) == id && store_.prop_of(h.track) == p)
      return h.track;
  }
  return store_.find(id, p);
}

// Only a node with no track may skip a write on this ground, since a track would go on showing its
// own value.
bool Scene::matches_base(std::uint32_t slot, PropId p, std::span<const float> lanes) const {
  return prop::has_base(p) && !has_track(slot, p) && equals_base(slot, p, lanes);
}

// Compares exactly, with no slack, and does not ask about tracks; the caller must have ruled them
// out.
bool Scene::equals_base(std::uint32_t slot, PropId p, std::span<const float> lanes) const {
  auto base = base_lanes(slot, p);
  return base && lanes_equal(lanes, std::span<const float>(*base).first(lanes.size()));
}

bool Scene::matches_base_color(std::uint32_t slot, PropId p, Color c) const {
  if (!prop::has_base(p) || has_track(slot, p)) return false;
  auto base = base_color(slot, p);
  // Both colours pass through the same encoding, so that rounding on the way from the base's lanes
  // does not make equal colours differ.
  return base && lanes_equal(encode_color(*base), encode_color(c));
}

void Scene::write_now(std::uint32_t slot, PropId p, ValueKind kind, std::span<const float> lanes) {
  // Comes before the write so that the store finds the track and the resting colour does not stay
  // behind beside it.
  track_resting_colour(slot, p);
  NodeId id = nodes_[slot].owner;
  TypedWrite w;
  switch (lanes.size()) {
    case 1:
      w = store_.set_scalar(id, p, kind, lanes[0]);
      break;
    case 2:
      w = store_.set_vec2(id, p, kind, lanes[0], lanes[1]);
      break;
    default:
      // Any count other than 1 or 2 reads four lanes, so callers must pass 1, 2 or 4.
      w = store_.set_vec4(id, p, kind, {lanes[0], lanes[1], lanes[2], lanes[3]});
      break;
  }
  adopt(slot, p, w);
}

void Scene::set_scalar(NodeId id, PropId p, ValueKind kind, float v) {
  const float lanes[] = {v};
  if (skip_moving_goal(id, p, lanes)) return;
  std::uint32_t slot = slot_of(id);
  // A node with no track that already shows this value as its base gets no track for it.
  if (slot == kNone || matches_base(slot, p, lanes)) return;
  write_now(slot, p, kind, lanes);
}

void Scene::set_vec2(NodeId id, PropId p, ValueKind kind, float x, float y) {
  const float lanes[] = {x, y};
  if (skip_moving_goal(id, p, lanes)) return;
  std::uint32_t slot = slot_of(id);
  if (slot == kNone || matches_base(slot, p, lanes)) return;
  write_now(slot, p, kind, lanes);
}

// The node and its track are found once: a hand-off writes the frames of
// the elements it holds every frame.
void Scene::set_frame(NodeId id, PropId p, ValueKind kind, Rect r) {
  const float lanes[] = {r.x, r.y, r.x + r.width, r.y + r.height};
  const std::uint32_t slot = slot_of(id);
  if (slot == kNone) return;
  track_resting_colour(slot, p);
  const std::uint32_t track = track_of(slot, id, p);
  if (skip_unchanged_ && moving_toward(track, lanes)) return;
  // A handle still held counts as tracked even if no track was found, so a value equal to the base
  // is written all the same.
  const bool tracked = track != kNone || (p < prop::kChannels && handle(slot, p).track != kNone);
  if (!tracked && prop::has_base(p) && equals_base(slot, p, lanes)) return;
  // A track already found is written directly; otherwise one is opened. Either way the resulting
  // handle replaces the one held.
  adopt(slot, p,
        track != kNone ? store_.write_track(track, id, p, lanes)
                       : store_.set_untracked(id, p, kind, lanes));
}

void Scene::set_vec4(NodeId id, PropId p, ValueKind kind, std::array<float, 4> v) {
  if (skip_moving_goal(id, p, v)) return;
  std::uint32_t slot = slot_of(id);
  if (slot == kNone || matches_base(slot, p, v)) return;
  write_now(slot, p, kind, v);
}

// Keeps recent encodings so that a colour used for many nodes is converted once. The reference is
// good only until a later call reuses its place.
Scene::EncodedColor& Scene::encoding(Color c) {
  // By bits, so that zeros of either sign and NaNs stay apart.
  // Word by word: the arrays' own comparison calls the C library's memcmp.
  const auto bits = std::bit_cast<std::array<std::uint32_t, 4>>(c);
  for (EncodedColor& e : encoded_) {
    // The held flag keeps an unused place from matching a colour whose bits happen to equal its
    // own.
    if (e.held && e.bits[0] == bits[0] && e.bits[1] == bits[1] && e.bits[2] == bits[2] &&
        e.bits[3] == bits[3]) {
      return e;
    }
  }
  EncodedColor& taken = encoded_[next_encoded_];
  // Places are reused in turn, whether or not they were matched lately.
  next_encoded_ = (next_encoded_ + 1) % encoded_.size();
  // The displayed form is left empty and worked out only when a resting colour asks for it.
  taken = {bits, encode_color(c), std::nullopt, true};
  return taken;
}

MotionValue Scene::encoded(Color c) {
  return encoding(c).lanes;
}

RestingColours::Colour Scene::resting_colour(Color c, ValueKind kind) {
  EncodedColor& e = encoding(c);
  if (!e.shown) e.shown = premul_oklab_to_linear_srgb(e.lanes);
  return {e.lanes, kind, *e.shown};
}

void Scene::set_color(NodeId id, PropId p, ValueKind kind, Color c) {
  MotionValue lanes = encoded(c);
  if (skip_unchanged_) {
    std::uint32_t track = store_.find(id, p);
    // track_goal4 reads four lanes, so the lane count is checked before it is called.
    if (track != kNone && store_.is_active(track) && store_.lane_count(track) == 4) {
      // The goal is compared as it would be displayed: one outside the sRGB range counts as the
      // clamped colour it ends up showing.
      MotionValue goal = displayable(store_.track_goal4(track));
      bool near = true;
      for (int i = 0; i < 4; ++i)
        near = near && std::fabs(goal[i] - lanes[i]) <= kGoalSlack;
      if (near) return;
    }
  }
  std::uint32_t slot = slot_of(id);
  if (slot == kNone || matches_base_color(slot, p, c)) return;
  write_now(slot, p, kind, lanes);
}

void Scene::set_untracked_color(std::uint32_t slot, PropId p, ValueKind kind, Color c) {
  // These colours rest without a track until something writes or animates the channel through the
  // store.
  if (p >= prop::kChannels) {
    // Past the scene's own channels there is no base for a colour to match.
    resting_colours_.hold(slot, p, resting_colour(c, kind));
    mark_dirty(slot);
    return;
  }
  MotionValue lanes = encoded(c);
  if (matches_base_color(slot, p, c)) return;
  // Adopted in its parts: a track opened now always counts as changed, and
  // a write handed on whole would have its flag joined through memory, a
  // read that waits on every store of the opening before it.
  const TypedWrite write = store_.set_untracked(nodes_[slot].owner, p, kind, lanes);
  hold_handle(slot, p, write.handle());
  mark_dirty(slot);
}

// Resting colours are marked dirty once, after the loop; colours of the scene's own channels see
// to that in set_untracked_color.
void Scene::set_untracked_colours(std::uint32_t slot, std::span<const ChannelColour> colours) {
  bool written = false;
  for (const ChannelColour& c : colours) {
    if (c.prop < prop::kChannels) {
      set_untracked_color(slot, c.prop, ValueKind::Color, c.color);
      continue;
    }
    resting_colours_.hold(slot, c.prop, resting_colour(c.color, ValueKind::Color));
    written = true;
  }
  if (written) mark_dirty(slot);
}

// Opens a track at the base value. Without it retarget would find no track and jump straight to
// the goal.
void Scene::seed(std::uint32_t slot, PropId p, ValueKind kind, std::size_t n) {
  if (!prop::has_base(p) || has_track(slot, p)) return;
  // Relies on has_base being true only for channels where base_lanes gives a value.
  MotionValue base = *base_lanes(slot, p);
  write_now(slot, p, kind, std::span<const float>(base).first(n));
}

void Scene::seed_scalar(std::uint32_t slot, PropId p, ValueKind kind) {
  seed(slot, p, kind, 1);
}
void Scene::seed_vec2(std::uint32_t slot, PropId p, ValueKind kind) {
  seed(slot, p, kind, 2);
}
void Scene::seed_color(std::uint32_t slot, PropId p, ValueKind kind) {
  seed(slot, p, kind, 4);
}

void Scene::retarget(std::uint32_t slot, PropId p, ValueKind kind, std::span<const float> lanes,
                     const MotionRequest& request) {
  track_resting_colour(slot, p);
  NodeId id = nodes_[slot].owner;
  // With nothing to start from there can be no motion, so the goal is written at once.
  if (store_.find(id, p) == kNone) {
    write_now(slot, p, kind, lanes);
    return;
  }
  // Opening an existing track checks that its lane count matches.
  std::uint32_t track = store_.open_track(id, p, kind, lanes);
  bool changed = store_.animate(track, lanes, request);
  // The epoch is read after animate, so the handle carries it as it now stands.
  adopt(slot, p, {track, store_.epoch(track), changed});
}

void Scene::retarget_scalar(std::uint32_t slot, PropId p, ValueKind kind, float v,
                            const MotionRequest& request) {
  const float lanes[] = {v};
  retarget(slot, p, kind, lanes, request);
}

void Scene::retarget_vec2(std::uint32_t slot, PropId p, ValueKind kind, float x, float y,
                          const MotionRequest& request) {
  const float lanes[] = {x, y};
  retarget(slot, p, kind, lanes, request);
}

void Scene::retarget_vec4(std::uint32_t slot, PropId p, ValueKind kind, std::array<float, 4> v,
                          const MotionRequest& request) {
  retarget(slot, p, kind, v, request);
}

void Scene::retarget_color(std::uint32_t slot, PropId p, ValueKind kind, Color c,
                           const MotionRequest& request) {
  retarget(slot, p, kind, encoded(c), request);
}

void Scene::animate_lanes(NodeId id, PropId p, ValueKind kind, std::span<const float> lanes,
                          const MotionRequest& request, float duration, bool colour, Color c) {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone) return;
  // Colours are compared through their encoding and other values lane by lane, which is why the
  // colour comes along beside its lanes.
  bool unchanged = colour ? matches_base_color(slot, p, c) : matches_base(slot, p, lanes);
  if (!unchanged) {
    seed(slot, p, kind, lanes.size());
    retarget(slot, p, kind, lanes, request);
  }
  // The change is recorded even when the value equals the base and no motion starts. Only an
  // unknown node records nothing.
  record_change(id, invalidation_bits(p), duration);
}

namespace {
float spring_duration(float duration, float bounce) {
  // A duration of exactly 1e-6 without bounce is recorded as 0, while the spring itself is still
  // given 1e-6. With any bounce the duration is recorded as it is.
  return duration == 1e-6f && bounce == 0.0f ? 0.0f : duration;
}
}  // namespace

void Scene::animate_scalar(NodeId id, PropId p, ValueKind kind, float target, float duration,
                           float bounce) {
  const float lanes[] = {target};
  animate_lanes(id, p, kind, lanes, MotionRequest::spring(duration, bounce),
                spring_duration(duration, bounce), false, {});
}

void Scene::animate_with_spec(NodeId id, PropId p, ValueKind kind, float target,
                              const MotionRequest& request) {
  const float lanes[] = {target};
  // The recorded duration comes from the request's own spec, as no separate duration is passed in.
  animate_lanes(id, p, kind, lanes, request, request.spec.nominal_duration(), false, {});
}

void Scene::animate_vec2(NodeId id, PropId p, ValueKind kind, float x, float y, float duration,
                         float bounce) {
  const float lanes[] = {x, y};
  animate_lanes(id, p, kind, lanes, MotionRequest::spring(duration, bounce),
                spring_duration(duration, bounce), false, {});
}

void Scene::animate_vec2_with_spec(NodeId id, PropId p, ValueKind kind, float x, float y,
                                   const MotionRequest& request) {
  const float lanes[] = {x, y};
  animate_lanes(id, p, kind, lanes, request, request.spec.nominal_duration(), false, {});
}

void Scene::animate_vec4(NodeId id, PropId p, ValueKind kind, std::array<float, 4> v,
                         float duration, float bounce) {
  animate_lanes(id, p, kind, v, MotionRequest::spring(duration, bounce),
                spring_duration(duration, bounce), false, {});
}

void Scene::animate_color(NodeId id, PropId p, ValueKind kind, Color c, float duration,
                          float bounce) {
  MotionValue lanes = encoded(c);
  animate_lanes(id, p, kind, lanes, MotionRequest::spring(duration, bounce),
                spring_duration(duration, bounce), true, c);
}

void Scene::animate_color_with_spec(NodeId id, PropId p, ValueKind kind, Color c,
                                    const MotionRequest& request) {
  MotionValue lanes = encoded(c);
  animate_lanes(id, p, kind, lanes, request, request.spec.nominal_duration(), true, c);
}

// Gives the first two lanes, from the track if there is one, then the resting colour, then the
// base. A channel with one lane reports 0 as its second value.
std::optional<std::array<float, 2>> Scene::value(NodeId id, PropId p) const {
  if (!channel_in_use(p)) return std::nullopt;
  std::uint32_t slot = slot_of(id);
  if (slot == kNone) return std::nullopt;
  if (std::uint32_t track = store_.find(id, p); track != kNone) {
    auto lanes = store_.lane_values(track);
    return std::array<float, 2>{lanes[0], lanes.size() > 1 ? lanes[1] : 0.0f};
  }
  if (const RestingColours::Colour* resting = resting_colours_.find(slot, p))
    return std::array<float, 2>{resting->lanes[0], resting->lanes[1]};
  auto base = base_lanes(slot, p);
  if (!base) return std::nullopt;
  return std::array<float, 2>{(*base)[0], lanes_of(p) > 1 ? (*base)[1] : 0.0f};
}

std::optional<Rect> Scene::frame_rect(NodeId id, PropId p) const {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone) return std::nullopt;
  return frame_rect_at(slot, id, p);
}

std::optional<Rect> Scene::frame_rect_at(std::uint32_t slot, NodeId id, PropId p) const {
  // Every write that opens a track of one of the node's channels adopts it,
  // which sets the channel's held bit, and only a travel's end clears a bit,
  // with its track: a node without the bit holds no track of the channel,
  // and its key is not looked up.
  const bool may_hold = p >= prop::kChannels || (nodes_[slot].held >> p & 1u) != 0;
  if (std::uint32_t track = may_hold ? store_.find(id, p) : kNone; track != kNone) {
    auto l = store_.lane_values(track);
    return Rect{l[0], l[1], l[2] - l[0], l[3] - l[1]};
  }
  // Gives what base_rect would for this channel, without going through the choice of channel and
  // the optional.
  if (p == prop::kFrame) return rect_of_lanes(frame_lanes(nodes_[slot].base_frame));
  return base_rect(slot, p);
}

}  // namespace tarn
