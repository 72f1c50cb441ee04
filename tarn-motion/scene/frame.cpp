#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "base/float_math.h"
#include "tarn-motion/scene/scene.h"
#include "tarn-motion/trace.h"

namespace tarn {

namespace {

constexpr float kMinBlur = 1.0f / 64.0f;

struct PoseBlend {
  float opacity = 1;
  Vec2 offset;
  Vec2 fraction;
  float blur = 0, level = 1, clip = 0, scale = 1;
};

// Inline: a record blends every node's pose, and one without a presence
// track blends at g = 1, which folds its products by g away.
[[gnu::always_inline]] inline PoseBlend blend_pose(const PresencePose& absent,
                                                   const PresencePose& present, float g,
                                                   bool reduced) {
  float h = 1.0f - g;
  PoseBlend b;
  b.opacity = g * present.opacity + h * absent.opacity;
  if (reduced) return b;
  b.offset = {g * present.offset_x + h * absent.offset_x,
              g * present.offset_y + h * absent.offset_y};
  b.fraction = {g * present.fraction_x + h * absent.fraction_x,
                g * present.fraction_y + h * absent.fraction_y};
  b.blur = g * present.blur + h * absent.blur;
  b.level = g * present.level + h * absent.level;
  b.clip = g * present.clip + h * absent.clip;
  b.scale = g * present.scale + h * absent.scale;
  return b;
}

// The index of a clip edge's side in the mask insets (left, top, right, bottom).
int inset_side(ClipEdge edge) {
  switch (edge) {
    case ClipEdge::Right:
      return 2;
    case ClipEdge::Left:
      return 0;
    case ClipEdge::Bottom:
      return 3;
    case ClipEdge::Top:
    case ClipEdge::None:
      break;
  }
  return 1;
}

// std::fmax(v, 0.0f) for a v that arithmetic made, so never a signalling
// NaN: a NaN or either zero gives +0, as there, without the C library's
// call that a record would make twice for every node.
[[gnu::always_inline]] inline float at_least_zero(float v) {
  return v > 0.0f ? v : 0.0f;
}

// Inline: a record snaps four edges of every node it writes.
[[gnu::always_inline]] inline float snap_edge(float v, float k) {
  return base::round_half_away(v * k) / k;
}

// Writes the record's edges snapped to 64 steps a device pixel.
[[gnu::always_inline]] inline void place_snapped(FrameRecord& r, Vec2 pos, Vec2 size, float scale) {
  const float k = 64.0f * scale;
  const float x0 = snap_edge(pos.x, k);
  const float y0 = snap_edge(pos.y, k);
  r.x = x0;
  r.y = y0;
  r.width = snap_edge(pos.x + size.x, k) - x0;
  r.height = snap_edge(pos.y + size.y, k) - y0;
}

// The flags a node's record carries down from its parent's.
[[gnu::always_inline]] inline std::uint32_t carried_from(const FrameRecord& parent) {
  return ((parent.flags >> 8) & 0xFFu) | ((parent.flags >> 16) & 0xFFu);
}

// The travelling rectangle at progress p: from (H, S) to the target placed
// under the given ancestor origin.
Rect travel_rect(const TravelRecord& t, Vec2 sigma, Vec2 p) {
  const Vec2 h = t.from_origin;
  const Vec2 hs{t.from_origin.x + t.from_size.x, t.from_origin.y + t.from_size.y};
  float ox = (t.target.x + sigma.x - h.x) * p.x + h.x;
  float oy = (t.target.y + sigma.y - h.y) * p.y + h.y;
  float ex = (t.target.width + t.target.x + sigma.x - hs.x) * p.x + hs.x;
  float ey = (t.target.height + t.target.y + sigma.y - hs.y) * p.y + hs.y;
  return {ox, oy, ex - ox, ey - oy};
}

// What a node's record writes that its children read: only the record
// writes these, so the values before a record are those the children last
// read.
struct RecordOutputs {
  Rect last_frame;
  Vec2 visual_origin;
  Vec2 resting_origin;
  std::uint32_t carried_flags = 0;
  friend bool operator==(const RecordOutputs&, const RecordOutputs&) = default;
};

// Inline: a record pass takes it twice for every node it records.
[[gnu::always_inline]] inline RecordOutputs record_outputs(const SceneNode& n,
                                                           const RestingRecord& rest) {
  return {.last_frame = n.last_frame,
          .visual_origin = n.visual_origin,
          .resting_origin = rest.origin(),
          .carried_flags = n.record ? carried_from(*n.record) : 0u};
}

}  // namespace

Vec2 Scene::ancestor_origin(std::uint32_t slot) const {
  Vec2 sum;
  for (std::uint32_t a = nodes_[slot].parent; a != kNone; a = nodes_[a].parent) {
    sum.x += nodes_[a].base_frame.x;
    sum.y += nodes_[a].base_frame.y;
  }
  return sum;
}

bool Scene::ancestor_moving(std::uint32_t slot) const {
  static constexpr PropId kCarriers[] = {prop::kFrame,    prop::kTravel, prop::kOffset,
                                         prop::kPresence, prop::kScale,  prop::kOpacity,
                                         prop::kBlur};
  for (std::uint32_t a = nodes_[slot].parent; a != kNone; a = nodes_[a].parent) {
    for (PropId p : kCarriers) {
      if (handle_moving(a, p)) return true;
    }
  }
  return false;
}

void Scene::end_travels() {
  std::size_t i = 0;
  while (i < travel_list_.size()) {
    std::uint32_t slot = travel_list_[i];
    if (handle_moving(slot, prop::kTravel) || ancestor_moving(slot)) {
      travels_[slot].parent_origin = ancestor_origin(slot);
      ++i;
      continue;
    }
    Rect target = travels_[slot].target;
    cancel_travel(slot);
    set_frame_now(slot, target);
  }
}

const SceneStep& Scene::step() {
  store_.step();
  removed_.erase(removed_.begin(),
                 removed_.begin() + static_cast<std::ptrdiff_t>(removed_reported_));
  removed_reported_ = 0;
  candidates_.clear();

  for (const MotionEvent& e : store_.events()) {
    auto* settled = std::get_if<TrackSettled>(&e);
    if (settled == nullptr || settled->prop != prop::kPresence) continue;
    if (std::uint32_t slot = slot_of(settled->owner); slot != kNone) {
      run_presence(slot, presence_event::Settled{});
    }
  }
  // Only an exiting node fades out; while none exits, no changed track
  // need be asked.
  for (TrackHandle h : any_exiting() ? store_.changed() : std::span<const TrackHandle>{}) {
    if (!store_.is_valid(h) || store_.prop_of(h.track) != prop::kPresence) continue;
    std::uint32_t slot = slot_of(store_.owner_of(h.track));
    if (slot == kNone || nodes_[slot].presence_state != PresenceState::Exiting) continue;
    if (std::find(candidates_.begin(), candidates_.end(), slot) != candidates_.end()) continue;
    run_presence(slot, presence_event::Fade{store_.lane_values(h.track)[0]});
  }
  for (TrackHandle h : store_.changed()) {
    if (!store_.is_valid(h)) continue;
    std::uint32_t slot = slot_of(store_.owner_of(h.track));
    if (slot == kNone) continue;
    const PropId p = store_.prop_of(h.track);
    // A record reads no channel past the scene's own, and one taken at the
    // mount came after the writes that mounted the node.
    if (p >= prop::kChannels && (reaching_[slot] & kRecordedAtMount) != 0) continue;
    mark_dirty(slot);
    if (p < prop::kChannels) hold_handle(slot, p, h);
  }
  end_travels();
  rebuild_order();
  records_.clear();
  records_.insert(records_.end(), saved_records_.begin(), saved_records_.end());
  saved_records_.clear();
  record_pass();
  for (std::uint32_t slot : candidates_) {
    if (nodes_[slot].live) remove_node(slot);
  }
  removed_reported_ = removed_.size();
  bool animating = store_.is_animating();
  if (trace_) {
    trace_->write_frame(store_.time(), records_, store_.events(), changes_, removed_);
    changes_.clear();
  }
  last_step_ = {records_, removed_, store_.events(), animating};
  return last_step_;
}

// Above one dirty node in this many, walking the whole order is the
// cheaper.
constexpr std::size_t kDirtyShare = 8;

void Scene::record_pass() {
  if (any_dirty_) {
    if (dirty_slots_.size() * kDirtyShare > order_.size()) {
      record_whole_order();
    } else {
      record_dirty_nodes();
    }
    // A dirty node outside the order stays dirty for a later pass. Either
    // pass leaves every node of the order clean, so only the others are read.
    std::erase_if(dirty_slots_, [&](std::uint32_t slot) {
      return (slot < order_place_.size() && order_place_[slot] != kNone) || dirty_[slot] == 0;
    });
    any_dirty_ = false;
  }
  if (std::exchange(mount_marks_, false)) std::ranges::fill(reaching_, 0);
}

void Scene::record_mounted(std::uint32_t slot) {
  SceneNode& n = nodes_[slot];
  // A track's lanes and a travel move with the step's time, and a step
  // that hands out its records hands out this one too.
  if (keeps_step_records() || !n.live || dirty_[slot] == 0 || n.held != 0 || n.travelling) return;
  if (n.parent != kNone && dirty_[n.parent] != 0) return;
  const bool parent_changed = n.parent != kNone && (reaching_[n.parent] & kReachedAtMount) != 0;
  const bool reaches = mounted_at_rest(slot) ? record_at_rest(slot, parent_changed)
                                             : record_mounted_in_full(slot, parent_changed);
  reaching_[slot] = static_cast<std::uint8_t>(kRecordedAtMount | (reaches ? kReachedAtMount : 0));
  mount_marks_ = true;
  if (!dirty_slots_.empty() && dirty_slots_.back() == slot) dirty_slots_.pop_back();
}

// Whether the node, held clean of tracks and travel by its caller, was
// mounted at rest: never recorded, present on the identity pose, not
// trailing, under no parent or one that rests where it is seen. Nearly
// every node a first commit mounts is.
[[gnu::always_inline]] inline bool Scene::mounted_at_rest(std::uint32_t slot) const {
  const SceneNode& n = nodes_[slot];
  if (n.record || !n.identity_pose || n.trailing || n.presence_state != PresenceState::Present)
    return false;
  if (n.parent == kNone) return true;
  const Vec2 parent_rest = resting_[n.parent].origin();
  const Vec2 seen = nodes_[n.parent].visual_origin;
  return parent_rest.x == seen.x && parent_rest.y == seen.y;
}

// `record_and_compare` of a node `mounted_at_rest`, whose record writes
// its base values placed under its parent's visual origin: the pose adds
// nothing and no channel moves, so the record is that of `record_node`
// with the identity's values put in, and the node rests where it is seen.
// Its outputs and child inputs before are those a node is built with.
// Inline: a first commit records nearly every node it mounts so.
[[gnu::always_inline]] inline bool Scene::record_at_rest(std::uint32_t slot, bool parent_changed) {
  SceneNode& n = nodes_[slot];
  dirty_[slot] = 0;
  const SceneNode* parent = n.parent == kNone ? nullptr : &nodes_[n.parent];
  const Vec2 base = parent ? parent->visual_origin : Vec2{};
  const Vec2 origin{base.x + n.base_frame.x, base.y + n.base_frame.y};
  const Vec2 size{n.base_frame.width, n.base_frame.height};
  FrameRecord& r = n.record.emplace();
  if (parent) r.parent = parent->owner;
  r.phase_epoch = n.presence_epoch;
  r.owner = n.owner;
  r.radii = n.base_radii;
  r.fill = n.base_fill;
  // The pose's zero offset and zero fraction of the size are added as the
  // full record adds them, so that a zero's sign and an infinite size come
  // out alike.
  const Vec2 pos{0.0f + 0.0f * size.x + origin.x, 0.0f + 0.0f * size.y + origin.y};
  r.pivot = {n.pivot.x * size.x + pos.x, n.pivot.y * size.y + pos.y};
  place_snapped(r, pos, size, store_.scale_factor());
  r.opacity = std::clamp(n.base_opacity, 0.0f, 1.0f);
  std::uint32_t flags = parent_changed ? frame_flag::kParentChanged : frame_flag::kChanged;
  if (parent_changed && parent && parent->record) flags |= carried_from(*parent->record) << 16;
  r.flags = flags;
  n.last_frame = {origin.x, origin.y, size.x, size.y};
  n.visual_origin = pos;
  RestingRecord& rest = resting_[slot];
  const Rect current{pos.x, pos.y, size.x, size.y};
  rest.rect = current;
  // Compared as the full record compares them: a NaN edge leaves the node
  // in motion there too.
  rest.in_motion = !(rest.rect == current);
  store_.owner_changes().note(n.owner);

  const ChildInputs inputs = child_inputs(slot);
  const bool reaches = !(inputs == ChildInputs{}) || !(record_outputs(n, rest) == RecordOutputs{});
  n.child_inputs = inputs;
  return reaches;
}

// Out of line: the few nodes a mount records in full leave the road of
// the others, which every node of a first commit takes, lean.
[[gnu::noinline]] bool Scene::record_mounted_in_full(std::uint32_t slot, bool parent_changed) {
  return record_and_compare(slot, parent_changed);
}

// Inline: its one caller takes it for every node a pass records, in two
// forms: most nodes hold no track, and for them every channel reads its
// base without a question asked of the node's handles.
template <bool kHoldsTracks>
[[gnu::always_inline]] inline void Scene::record_node(std::uint32_t slot, bool parent_changed) {
  SceneNode& n = nodes_[slot];
  const SceneNode* parent = n.parent == kNone ? nullptr : &nodes_[n.parent];
  bool reduced = store_.reduce_motion();
  // A channel without a track has no lanes.
  auto lanes_of = [&](PropId p) -> std::optional<std::span<const float>> {
    if (!kHoldsTracks || (n.held >> p & 1u) == 0) return std::nullopt;
    return track_lanes(slot, p);
  };
  auto lane0 = [&](PropId p, float fallback) {
    auto l = lanes_of(p);
    return l ? (*l)[0] : fallback;
  };

  // Frame and origin.
  Vec2 origin;
  Vec2 size;
  if (n.travelling) {
    auto t = lanes_of(prop::kTravel);
    Vec2 progress = t ? Vec2{(*t)[0], (*t)[1]} : Vec2{1, 1};
    Rect r = travel_rect(travels_[slot], ancestor_origin(slot), progress);
    origin = {r.x, r.y};
    size = {r.width, r.height};
  } else {
    Vec2 base = parent ? parent->visual_origin : Vec2{};
    if (auto f = lanes_of(prop::kFrame)) {
      origin = {base.x + (*f)[0], base.y + (*f)[1]};
      size = {(*f)[2] - (*f)[0], (*f)[3] - (*f)[1]};
    } else {
      origin = {base.x + n.base_frame.x, base.y + n.base_frame.y};
      size = {n.base_frame.width, n.base_frame.height};
    }
    if (n.trailing && parent) origin.x += parent->last_frame.width - parent->base_frame.width;
  }

  // At g = 1 a presence that blends to the identity gives the identity
  // pose, read without the poses.
  const float g = lane0(prop::kPresence, 1.0f);
  PoseBlend pose = g == 1.0f && n.identity_pose
                       ? PoseBlend{}
                       : blend_pose(absent_pose(slot), present_pose(slot), g, reduced);

  // Built in the node's own place: a paint reads it there.
  FrameRecord& r = n.record.emplace();
  if (parent) r.parent = parent->owner;
  r.phase = phase_of(n).phase;
  r.phase_epoch = n.presence_epoch;
  r.owner = n.owner;
  float opacity_value = lane0(prop::kOpacity, n.base_opacity);
  float scale = pose.scale;
  if (auto s = lanes_of(prop::kScale)) scale *= (*s)[0];
  scale = at_least_zero(scale);
  Vec2 offset;
  if (auto o = lanes_of(prop::kOffset)) offset = {(*o)[0], (*o)[1]};
  r.rotation = lane0(prop::kRotation, 0.0f);
  float blur = at_least_zero(lane0(prop::kBlur, 0.0f) + pose.blur);
  r.blur = blur < kMinBlur ? 0.0f : blur;
  if (auto l = lanes_of(prop::kRadius)) {
    std::copy(l->begin(), l->end(), r.radii.begin());
  } else {
    r.radii = n.base_radii;
  }
  if (auto l = lanes_of(prop::kFill)) {
    r.fill = premul_oklab_to_srgb(*l);
  } else {
    r.fill = n.base_fill;
  }
  // The insets and feathers start at zero, and only a mask track or the
  // presence clip writes them.
  bool may_mask = false;
  if (auto l = lanes_of(prop::kMask)) {
    std::copy(l->begin(), l->end(), r.mask.begin());
    may_mask = true;
  }

  float clip = std::clamp(pose.clip, 0.0f, 1.0f);
  if (n.clip_edge != ClipEdge::None && clip > 0.0f) {
    may_mask = true;
    // Insets and feathers run left, top, right, bottom.
    int side = inset_side(n.clip_edge);
    float dimension = (side == 0 || side == 2) ? size.x : size.y;
    float s = n.clip_softness;
    r.mask[side] += clip * dimension;
    r.feather[side] = std::fmin(clip * dimension / std::fmax(s, 0.001f), 1.0f) * s;
  }

  Vec2 pos{pose.offset.x + offset.x + pose.fraction.x * size.x + origin.x,
           pose.offset.y + offset.y + pose.fraction.y * size.y + origin.y};
  r.pivot = {n.pivot.x * size.x + pos.x, n.pivot.y * size.y + pos.y};
  place_snapped(r, pos, size, store_.scale_factor());
  r.opacity = std::clamp(opacity_value * pose.opacity, 0.0f, 1.0f);
  r.scale_x = r.scale_y = scale;
  r.presence_level = std::clamp(pose.level, 0.0f, 1.0f);
  r.active = !(n.presence_state == PresenceState::Exiting && descs_[n.presence_desc].exit_flag);

  // Most channels of most nodes have no track at all, and a channel
  // without one does not move; the bits serve the resting test below too.
  std::uint32_t own = n.travelling ? 3u : 0u;
  std::uint32_t held = kHoldsTracks ? n.held : 0u;
  std::uint32_t moving = 0;
  for (; held != 0; held &= held - 1) {
    const auto p = static_cast<PropId>(std::countr_zero(held));
    if (!handle_moving(slot, p)) continue;
    own |= invalidation_bits(p);
    moving |= 1u << p;
  }
  const auto moves = [moving](PropId p) { return (moving >> p & 1u) != 0; };
  std::uint32_t flags =
      parent_changed ? frame_flag::kParentChanged | (own != 0 ? 1u : 0u) : frame_flag::kChanged;
  bool masked =
      may_mask &&
      (std::any_of(r.mask.begin(), r.mask.end(), [](float v) { return v != 0.0f; }) ||
       std::any_of(r.feather.begin(), r.feather.end(), [](float v) { return v != 0.0f; }));
  if (masked) flags |= frame_flag::kMasked;
  if (r.blur > 0.0f) flags |= frame_flag::kBlurred;
  flags |= (own & 0xFFu) << 8;
  if (parent_changed && parent && parent->record) flags |= carried_from(*parent->record) << 16;
  r.flags = flags;

  n.last_frame = {origin.x, origin.y, size.x, size.y};
  n.visual_origin = pos;

  // Where the node comes to rest, for paint's resting reads.
  RestingRecord& rest = resting_[slot];
  Rect current{pos.x, pos.y, size.x, size.y};
  const Vec2 parent_rest = parent ? resting_[n.parent].origin() : Vec2{};
  bool parent_resting_moved = parent && (parent_rest.x != parent->visual_origin.x ||
                                         parent_rest.y != parent->visual_origin.y);
  if (n.trailing || parent_resting_moved || moves(prop::kTravel) || moves(prop::kFrame) ||
      moves(prop::kPresence) || moves(prop::kOffset)) {
    Vec2 ro;
    Vec2 rs;
    auto goals = [&](PropId p, std::span<float> out) {
      return kHoldsTracks && valid_handle(slot, p) && store_.track_goals(handle(slot, p), out);
    };
    if (n.travelling) {
      float g[2] = {1, 1};
      goals(prop::kTravel, g);
      Rect tr = travel_rect(travels_[slot], ancestor_origin(slot), {g[0], g[1]});
      ro = {tr.x, tr.y};
      rs = {tr.width, tr.height};
    } else {
      Vec2 base = parent_rest;
      float f[4];
      if (goals(prop::kFrame, f)) {
        ro = {base.x + f[0], base.y + f[1]};
        rs = {f[2] - f[0], f[3] - f[1]};
      } else {
        ro = {base.x + n.base_frame.x, base.y + n.base_frame.y};
        rs = {n.base_frame.width, n.base_frame.height};
      }
    }
    float g = 1;
    float pg[1];
    if (goals(prop::kPresence, pg)) g = pg[0];
    const PresencePose& present = present_pose(slot);
    const PresencePose& absent = absent_pose(slot);
    if (!reduced) {
      ro.x += g * present.offset_x + (1 - g) * absent.offset_x;
      ro.y += g * present.offset_y + (1 - g) * absent.offset_y;
    }
    float og[2];
    if (goals(prop::kOffset, og)) {
      ro.x += og[0];
      ro.y += og[1];
    }
    ro.x += (g * present.fraction_x + (1 - g) * absent.fraction_x) * rs.x;
    ro.y += (g * present.fraction_y + (1 - g) * absent.fraction_y) * rs.y;
    rest.rect = {ro.x, ro.y, rs.x, rs.y};
  } else {
    rest.rect = current;
  }
  rest.in_motion = !(rest.rect == current);

  if (keeps_step_records()) records_.push_back(r);
  store_.owner_changes().note(n.owner);
}

// Inline: the pass over the order asks it of every node it records.
[[gnu::always_inline]] inline ChildInputs Scene::child_inputs(std::uint32_t slot) const {
  const SceneNode& n = nodes_[slot];
  Vec2 sum = n.parent == kNone ? Vec2{} : nodes_[n.parent].child_inputs.base_sum;
  sum.x += n.base_frame.x;
  sum.y += n.base_frame.y;
  return {.base_frame = n.base_frame, .base_sum = sum};
}

// Records the node, which is clean from then on, and answers whether its
// record moved its children's inputs. Inline: the passes take it for every
// node they record.
[[gnu::always_inline]] inline bool Scene::record_and_compare(std::uint32_t slot,
                                                             bool parent_changed) {
  SceneNode& n = nodes_[slot];
  dirty_[slot] = 0;
  const RecordOutputs before = record_outputs(n, resting_[slot]);
  if (n.held == 0) {
    record_node<false>(slot, parent_changed);
  } else {
    record_node<true>(slot, parent_changed);
  }
  ChildInputs inputs = child_inputs(slot);
  const bool reaches =
      !(inputs == n.child_inputs) || !(record_outputs(n, resting_[slot]) == before);
  n.child_inputs = inputs;
  return reaches;
}

// One node as the pass over the order reaches it: recorded when dirty or
// once its parent's record in this pass moved its inputs. A parent recorded
// at its mount counts as changed for its children's records, as it would
// have had the pass recorded it first. Answers whether its own record moved
// its children's inputs. Inline: both passes take it for every node they
// reach.
[[gnu::always_inline]] inline bool Scene::record_in_order(std::uint32_t slot) {
  const std::uint32_t parent = nodes_[slot].parent;
  const std::uint8_t parent_reach = parent == kNone ? 0 : reaching_[parent];
  if (dirty_[slot] == 0 && (parent_reach & kReachedInPass) == 0) return false;
  const bool reaches =
      record_and_compare(slot, (parent_reach & (kReachedInPass | kReachedAtMount)) != 0);
  reaching_[slot] = static_cast<std::uint8_t>((reaching_[slot] & ~kReachedInPass) |
                                              (reaches ? kReachedInPass : 0));
  return reaches;
}

void Scene::record_whole_order() {
  // At most one record a node: the list grows once, not step by step with
  // a copy of every record at each step.
  if (keeps_step_records()) records_.reserve(records_.size() + order_.size());
  // Until a record of the pass moves its children's inputs, a clean node
  // has nothing to record, told without reading it.
  bool reached = false;
  for (std::uint32_t slot : order_) {
    if (!reached && dirty_[slot] == 0) continue;
    reached = record_in_order(slot) || reached;
  }
  std::ranges::fill(reaching_, 0);
  mount_marks_ = false;
}

// The nodes of the whole order's pass that have anything to record: the
// dirty ones, and the children of each whose record moved its child
// inputs, in the order's sequence, as that pass takes them.
void Scene::record_dirty_nodes() {
  std::vector<std::uint32_t> due;
  for (std::uint32_t slot : dirty_slots_) {
    const std::uint32_t place = slot < order_place_.size() ? order_place_[slot] : kNone;
    if (dirty_[slot] != 0 && place != kNone) due.push_back(place);
  }
  std::ranges::make_heap(due, std::greater<>{});
  std::vector<std::uint32_t> visited;
  std::uint32_t last = kNone;
  while (!due.empty()) {
    std::ranges::pop_heap(due, std::greater<>{});
    const std::uint32_t place = due.back();
    due.pop_back();
    if (place == last) continue;
    last = place;
    const std::uint32_t slot = order_[place];
    visited.push_back(slot);
    if (!record_in_order(slot)) continue;
    for (std::uint32_t c = links_[slot].first_child; c != kNone; c = links_[c].next_sibling) {
      due.push_back(order_place_[c]);
      std::ranges::push_heap(due, std::greater<>{});
    }
  }
  for (std::uint32_t slot : visited)
    reaching_[slot] = 0;
}

std::size_t Scene::take_frame_records() {
  rebuild_order();
  std::size_t before = records_.size();
  record_pass();
  if (!trace_) return 0;
  saved_records_.insert(saved_records_.end(),
                        records_.begin() + static_cast<std::ptrdiff_t>(before), records_.end());
  return saved_records_.size();
}

std::optional<Rect> Scene::resting_frame(NodeId id) const {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone || !resting_[slot].in_motion) return std::nullopt;
  const Rect& r = resting_[slot].rect;
  float k = 64.0f * store_.scale_factor();
  float x0 = snap_edge(r.x, k);
  float y0 = snap_edge(r.y, k);
  return Rect{x0, y0, snap_edge(r.x + r.width, k) - x0, snap_edge(r.y + r.height, k) - y0};
}

FrameDrift Scene::frame_drift() const {
  FrameDrift d;
  float scale = store_.scale_factor();
  for (std::uint32_t slot : order_) {
    const SceneNode& n = nodes_[slot];
    if (!n.live || !n.record) continue;
    VisualRect v = visual_rect(slot);
    VisualOrigin o = visual_origin(slot);
    const FrameRecord& r = *n.record;
    const float diffs[] = {std::fabs(r.x - o.x), std::fabs(r.y - o.y),
                           std::fabs(r.x + r.width - (o.x + (v.x1 - v.x0))),
                           std::fabs(r.y + r.height - (o.y + (v.y1 - v.y0)))};
    for (float diff : diffs) {
      float scaled = diff * scale;
      if (!std::isnan(scaled)) d.largest = std::fmax(d.largest, scaled);
    }
    d.compared += 4;
  }
  return d;
}

}  // namespace tarn
