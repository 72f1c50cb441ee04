#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/fx_hash.h"
#include "base/node_slots.h"
#include "tarn-core/color.h"
#include "tarn-core/rect.h"
#include "tarn-motion/ids.h"
#include "tarn-motion/owner_changes.h"
#include "tarn-motion/segment.h"
#include "tarn-motion/store/track_keys.h"
#include "tarn-motion/value.h"

namespace tarn {

class LoopRegistry;

// How close a lane must come to its goal, and what reduced motion does to a
// request; set by whoever opens the track.
enum class ValueKind : std::uint8_t {
  Geometry = 0,  // offset, frame rectangle
  Scale = 1,     // scale, travel
  Turn = 2,      // property 88
  Fraction = 3,  // opacity and other 0..1 fractions
  Blur = 4,
  Color = 5,
  Radius = 6,  // corner radii, shadow rectangles
  Presence = 7,
  Pixels = 8,
  Trim = 9,  // property 95
};

enum class VelocityMode : std::uint32_t { Inherit = 0, FromRest = 1, Given = 2 };
enum class BlendMode : std::uint8_t { Auto = 0, Replace = 1, Additive = 2 };

struct MotionRequest {
  VelocityMode velocity_mode = VelocityMode::Inherit;
  float velocity = 0;
  MotionSpec spec;
  std::uint64_t token = 0;
  float delay = 0;
  BlendMode blend = BlendMode::Auto;

  // The writers' spring request: inherit velocity, no token, no delay.
  static MotionRequest spring(float duration, float bounce) {
    MotionRequest r;
    r.spec = MotionSpec::spring_or_jump(duration, bounce);
    return r;
  }
  static MotionRequest with_spec(MotionSpec spec) {
    MotionRequest r;
    r.spec = spec;
    return r;
  }
  friend bool operator==(const MotionRequest& a, const MotionRequest& b);
};

struct TrackSettled {
  PropId prop = 0;
  std::uint32_t track = 0;
  std::uint32_t epoch = 0;
  NodeId owner = 0;
};

// `completed` is false when a newer motion or token replaced it, the lanes
// were set directly or the track was released.
struct TokenDone {
  bool completed = false;
  PropId prop = 0;
  std::uint64_t token = 0;
  NodeId owner = 0;
};

using MotionEvent = std::variant<TrackSettled, TokenDone>;

struct MotionClock {
  double time = 0;
  float rate = 1;
  std::uint32_t users = 0;
};

// How far the motion clock lags the scaled wall time, measured once per
// frame; the loop registry keeps its own lag.
struct ClockLagState {
  bool has_previous = false;
  double previous_wall = 0;
  double previous_animation = 0;
  double lag = 0;
  double clock_offset = 0;  // added to the motion clock
};

struct RetargetStats {
  std::uint64_t lanes = 0;
  float max_velocity_error = 0;
};

// One delayed step of a lane.
struct StepRecord {
  MotionSpec spec;
  double due = 0;
  float goal = 0;
  float velocity = 0;  // NaN when the request gave none
  std::uint32_t next = kNone;
  BlendMode blend = BlendMode::Replace;
};

struct TypedWrite {
  std::uint32_t track = kNone;
  std::uint32_t epoch = 0;
  bool changed = false;
  [[nodiscard]] TrackHandle handle() const { return {track, epoch}; }
};

// Every animated value of one motion scene: one track of 1 to 16 lanes per
// (owner, property), each lane following a closed-form segment from its value
// and velocity at the last retarget. Tracks and lanes live in parallel arrays
// linked by u32 indices and recycled through free lists.
class MotionStore {
 public:
  MotionStore() = default;

  // --- tracks
  std::uint32_t open_track(NodeId owner, PropId prop, ValueKind kind,
                           std::span<const float> values);
  // Room in the tables keyed by owner for the ids below `end`, taken at
  // once rather than doubled step by step as a first commit's owners come.
  void reserve_owners(NodeId end);
  // Room for `tracks` tracks of `lanes` lanes in all, taken at once: a
  // first commit opens its tracks one by one, and every array of them
  // would otherwise be copied each time it doubles.
  void reserve_tracks(std::size_t tracks, std::size_t lanes);
  void set_lanes(std::uint32_t track, std::span<const float> values);
  [[nodiscard]] bool is_resting_at(std::uint32_t track, std::span<const float> values) const;
  void release_lanes(std::uint32_t track);
  void unlink_owner(NodeId owner, std::uint32_t track);
  void release_owner(NodeId owner);
  bool track_goals(TrackHandle h, std::span<float> out) const;
  bool sample_track(TrackHandle h, std::span<float> values, std::span<float> velocities) const;
  [[nodiscard]] std::array<float, 4> track_goal4(std::uint32_t track) const;

  // --- lanes and retargeting
  bool animate(std::uint32_t track, std::span<const float> goals, const MotionRequest& request,
               std::span<const float> velocities = {});
  void retarget_lane(std::uint32_t lane, double t, float goal, const MotionSpec& spec,
                     BlendMode blend, bool has_velocity, float velocity, float position_tolerance,
                     float velocity_tolerance);
  [[nodiscard]] std::array<float, 2> sample_lane(std::uint32_t lane, double t) const;
  void queue_step(std::uint32_t lane, const StepRecord& step);
  void apply_due_steps(std::uint32_t track, double t);
  void arm_track(std::uint32_t track, double nominal_end, std::uint64_t token);
  void refresh_track_times(std::uint32_t track);

  // --- clocks and step
  void advance_time(double now);
  void set_owner_rate(NodeId owner, float rate);
  void shift_track(std::uint32_t track, double d);
  void shift_started(std::span<const TrackHandle> handles, double d);
  // Moves the running motions ahead by the clock's lag behind the wall time
  // once the lag passes a frame at 30 Hz; answers the lag kept.
  double correct_clock_lag(double animation_clock, double wall_time, float time_scale);
  [[nodiscard]] ClockLagState& clock_lag() { return clock_lag_; }
  std::size_t step();
  [[nodiscard]] bool is_animating() const;
  [[nodiscard]] std::optional<double> next_wake() const;

  // --- typed values
  TypedWrite set_scalar(NodeId owner, PropId prop, ValueKind kind, float v);
  TypedWrite set_vec2(NodeId owner, PropId prop, ValueKind kind, float x, float y);
  TypedWrite set_vec4(NodeId owner, PropId prop, ValueKind kind, std::array<float, 4> v);
  TypedWrite set_rect(NodeId owner, PropId prop, ValueKind kind, Rect r);
  TypedWrite set_color(NodeId owner, PropId prop, ValueKind kind, Color c);
  // A write of lanes for a key that holds no track, which the caller knows
  // without the lookup a write would make: the track opens resting on them.
  // A track opened now already rests on the lanes, with no motion, token
  // or step to let go: writing them again would change nothing but the
  // set count and the set list. Inline: a first commit opens one for each
  // colour it mounts, and a write answered out of line comes back with its
  // flag joined through memory, a read that waits on every store before it.
  TypedWrite set_untracked(NodeId owner, PropId prop, ValueKind kind,
                           std::span<const float> lanes) {
    const std::uint32_t track = open_new_track(owner, prop, kind, lanes);
    note_set(track);
    return {track, ids_[track].epoch, true};
  }
  // A write of lanes to `track`, the owner's track of the property, which
  // the caller already holds: the write without its lookup.
  TypedWrite write_track(std::uint32_t track, NodeId owner, PropId prop,
                         std::span<const float> lanes);
  // Gamma-encoded sRGB into the scene's fill (property 7, kind Color).
  TypedWrite set_fill_color(NodeId owner, float r, float g, float b, float a);
  TypedWrite animate_or_set_scalar(NodeId owner, PropId prop, ValueKind kind, float v,
                                   const MotionRequest& request);
  TrackHandle kick_vec2(NodeId owner, PropId prop, ValueKind kind, float x, float y, float vx,
                        float vy, const MotionRequest& request);
  void offset_track(std::uint32_t track, std::span<const float> deltas);

  [[nodiscard]] bool has_track(NodeId owner, PropId prop) const {
    return find(owner, prop) != kNone;
  }
  // Whether the owner holds a track of any property: one that holds none
  // is answered from one slot rather than property by property.
  [[nodiscard]] bool holds_any(NodeId owner) const { return owner_head_.find(owner) != kNone; }
  // False while no owner holds a track of the property: a per-node read of
  // the property then finds none. True may be asked again of the owner.
  [[nodiscard]] bool may_hold(PropId prop) const { return by_key_.any_of_prop(prop); }
  [[nodiscard]] bool is_moving(NodeId owner, PropId prop) const;
  // Whether any owner's track of one of the properties moves.
  [[nodiscard]] bool any_moving(std::span<const PropId> props) const;
  [[nodiscard]] std::optional<float> goal_scalar(NodeId owner, PropId prop) const;
  [[nodiscard]] std::optional<std::array<float, 2>> goal_vec2(NodeId owner, PropId prop) const;
  [[nodiscard]] std::optional<Rect> goal_rect(NodeId owner, PropId prop) const;
  [[nodiscard]] std::optional<std::array<float, 2>> velocity_vec2(NodeId owner, PropId prop) const;
  [[nodiscard]] std::optional<std::array<float, 2>> live_velocity_vec2(NodeId owner,
                                                                       PropId prop) const;
  // Asked for every node of a frame that commits. An owner none of whose
  // low id bits a moving owner shares is answered from one word, at the
  // same cost whether no owner, one or several move; the others read the
  // table.
  [[nodiscard]] bool owner_is_moving(NodeId owner) const {
    if (((moving_bits_ >> (owner % 64)) & 1u) == 0) return false;
    return owner_active_.find(owner) != base::NodeSlots::kNoSlot;
  }
  // Whether anything that decides where and how the owner is drawn moves,
  // its loop included.
  [[nodiscard]] bool owner_visual_moving(NodeId owner, bool reduced_motion,
                                         const LoopRegistry& loops) const;
  // The runtime's decoration properties: shadows and property 88.
  [[nodiscard]] bool runtime_props_moving(NodeId owner) const;

  // --- plain reads
  // Inline: paint and the scene ask it for most channels of every node.
  [[nodiscard]] std::uint32_t find(NodeId owner, PropId prop) const {
    return by_key_.find(owner, prop);
  }
  // Inline: a step asks it of every track written since the last one, and
  // a first commit writes thousands.
  [[nodiscard]] bool is_valid(TrackHandle h) const {
    return h.track < ids_.size() && ids_[h.track].alive && ids_[h.track].epoch == h.epoch;
  }
  [[nodiscard]] bool is_alive(std::uint32_t track) const { return ids_[track].alive; }
  [[nodiscard]] bool is_active(std::uint32_t track) const { return active_pos_[track] != kNone; }
  [[nodiscard]] std::uint32_t epoch(std::uint32_t track) const { return ids_[track].epoch; }
  [[nodiscard]] TrackHandle handle(std::uint32_t track) const { return {track, ids_[track].epoch}; }
  [[nodiscard]] std::uint32_t track_count() const {
    return static_cast<std::uint32_t>(ids_.size());
  }
  [[nodiscard]] NodeId owner_of(std::uint32_t track) const { return ids_[track].owner; }
  [[nodiscard]] PropId prop_of(std::uint32_t track) const { return ids_[track].prop; }
  [[nodiscard]] std::uint32_t set_count(std::uint32_t track) const { return ids_[track].set_count; }
  [[nodiscard]] std::uint64_t token(std::uint32_t track) const { return ids_[track].token; }
  [[nodiscard]] double nominal_end(std::uint32_t track) const { return ids_[track].nominal_end; }
  [[nodiscard]] std::uint32_t lane_count(std::uint32_t track) const { return lane_count_[track]; }
  [[nodiscard]] std::uint32_t first_lane(std::uint32_t track) const { return first_lane_[track]; }
  [[nodiscard]] std::span<const float> lane_values(std::uint32_t track) const;
  [[nodiscard]] std::span<const float> lane_velocities(std::uint32_t track) const;
  [[nodiscard]] float lane_goal(std::uint32_t lane) const { return goal_[lane]; }
  [[nodiscard]] float final_goal(std::uint32_t lane) const;
  [[nodiscard]] const MotionSegment& main_segment(std::uint32_t lane) const {
    const LaneMotion* m = motion_of(lane);
    return m != nullptr ? m->main : kRestingMotion.main;
  }
  [[nodiscard]] const MotionSpec& last_spec(std::uint32_t lane) const {
    const LaneMotion* m = motion_of(lane);
    return m != nullptr ? m->last_spec : kRestingMotion.last_spec;
  }
  [[nodiscard]] std::uint32_t blend_len(std::uint32_t lane) const;
  [[nodiscard]] double end_time(std::uint32_t track) const { return end_time_[track]; }
  [[nodiscard]] std::size_t active_count() const { return active_.size(); }
  [[nodiscard]] std::span<const std::uint32_t> active_tracks() const { return active_; }

  [[nodiscard]] double time() const { return time_; }
  [[nodiscard]] double track_time(std::uint32_t track) const;
  [[nodiscard]] double owner_time(NodeId owner) const;
  [[nodiscard]] float owner_rate(NodeId owner) const;
  [[nodiscard]] std::uint32_t owner_clock(NodeId owner) const;
  [[nodiscard]] const std::vector<MotionClock>& clocks() const { return clocks_; }

  [[nodiscard]] std::span<const MotionEvent> events() const { return events_; }
  [[nodiscard]] std::span<const TrackHandle> changed() const { return changed_; }
  [[nodiscard]] std::span<const TrackHandle> set_list() const { return set_list_; }
  [[nodiscard]] std::span<const TrackHandle> started() const { return started_; }
  [[nodiscard]] std::span<const TrackHandle> previous_started() const { return prev_started_; }
  // The owners whose tracks changed value or came and went; the scene
  // adds the owners whose frame records it wrote.
  [[nodiscard]] OwnerChanges& owner_changes() { return owner_changes_; }
  [[nodiscard]] const OwnerChanges& owner_changes() const { return owner_changes_; }

  [[nodiscard]] float scale_factor() const { return scale_factor_; }
  void set_scale_factor(float s) { scale_factor_ = s; }
  [[nodiscard]] bool reduce_motion() const { return reduce_motion_; }
  void set_reduce_motion(bool on) { reduce_motion_ = on; }
  std::optional<RetargetStats>& retarget_stats() { return stats_; }

  [[nodiscard]] float position_tolerance(ValueKind kind) const;

 private:
  struct Identity {
    NodeId owner = 0;
    std::uint64_t token = 0;
    double nominal_end = -std::numeric_limits<double>::infinity();
    std::uint32_t epoch = 0;
    std::uint32_t set_count = 0;
    std::uint32_t next_of_owner = kNone;
    PropId prop = 0;
    ValueKind kind = ValueKind::Geometry;
    bool alive = false;
  };
  // What a lane holds beyond its goal, value and velocity once it moves:
  // its segments, its queued steps and the motion it last moved by. A lane
  // that never moved reads as `kRestingMotion` and holds none, so that a
  // tree's resting colours and shapes cost their values alone.
  struct LaneMotion {
    MotionSegment main;
    MotionSpec last_spec;
    std::uint32_t blend_head = kNone;
    std::uint32_t step_head = kNone;
  };
  static const LaneMotion kRestingMotion;
  [[nodiscard]] const LaneMotion* motion_of(std::uint32_t lane) const {
    const std::uint32_t m = lane_motion_[lane];
    return m == kNone ? nullptr : &motions_[m];
  }
  [[nodiscard]] LaneMotion* motion_of(std::uint32_t lane) {
    const std::uint32_t m = lane_motion_[lane];
    return m == kNone ? nullptr : &motions_[m];
  }
  // The lane's motion record, taken when it has none; a reference that
  // stands until the next record is taken.
  LaneMotion& moving_lane(std::uint32_t lane);
  // Gives the lane's record back, its chains freed: the lane rests as a
  // new one does.
  void rest_lane(std::uint32_t lane);
  [[nodiscard]] std::uint32_t blend_head(std::uint32_t lane) const {
    const LaneMotion* m = motion_of(lane);
    return m != nullptr ? m->blend_head : kNone;
  }
  [[nodiscard]] std::uint32_t step_head(std::uint32_t lane) const {
    const LaneMotion* m = motion_of(lane);
    return m != nullptr ? m->step_head : kNone;
  }
  struct BlendRecord {
    MotionSegment segment;
    std::uint32_t next = kNone;
  };
  void check_lanes(std::uint32_t track, NodeId owner, PropId prop, std::size_t n) const;
  // `open_track` for a key that holds no track.
  std::uint32_t open_new_track(NodeId owner, PropId prop, ValueKind kind,
                               std::span<const float> values);
  // A block of lanes at rest on `values`, one lane a value.
  std::uint32_t take_lane_block(std::span<const float> values);
  // What a write of a track's lanes reports: its set count and the set
  // list.
  void note_set(std::uint32_t track);
  void free_blends(std::uint32_t lane);
  void free_steps(std::uint32_t lane);
  void let_go_token(std::uint32_t track);
  void push_active(std::uint32_t track);
  void remove_active(std::uint32_t track);
  TypedWrite write_lanes(NodeId owner, PropId prop, ValueKind kind, std::span<const float> lanes);
  void finish_track(std::uint32_t track);
  [[nodiscard]] double clock_time(std::uint32_t clock) const;
  [[nodiscard]] float clock_rate(std::uint32_t clock) const;

  // Tracks, one entry per track index in every array.
  std::vector<Identity> ids_;
  std::vector<std::uint32_t> first_lane_;
  std::vector<std::uint8_t> lane_count_;
  std::vector<double> end_time_;
  std::vector<double> next_due_;
  std::vector<std::uint32_t> active_pos_;
  std::vector<std::uint32_t> clock_;
  std::vector<std::uint8_t> quiet_;

  // Lanes, one entry per lane index in every array.
  std::vector<float> goal_;
  std::vector<float> value_;
  std::vector<float> velocity_;
  // The index of the lane's motion record; kNone while it holds none.
  std::vector<std::uint32_t> lane_motion_;

  std::vector<LaneMotion> motions_;
  std::vector<std::uint32_t> free_motions_;

  std::vector<BlendRecord> blends_;
  std::uint32_t free_blend_ = kNone;
  std::vector<StepRecord> steps_;
  std::uint32_t free_step_ = kNone;

  std::vector<std::uint32_t> free_tracks_;
  std::array<std::vector<std::uint32_t>, kMaxLanes + 1> free_blocks_;

  TrackKeys by_key_;
  base::NodeSlots owner_head_;  // the owner's last opened track
  // How many of the owner's tracks are active; absent at none. Paint and the
  // commit ask whether an owner moves for every node, and a count read
  // there costs less than a walk over the owner's tracks.
  base::NodeSlots owner_active_;
  // The bit of `moving_bits_` an owner's id falls under, by its low six
  // bits; a bit is set while any owner `owner_active_` holds falls under
  // it, and `moving_under_bit_` counts those owners.
  [[nodiscard]] static std::uint64_t moving_bit(NodeId owner) {
    return std::uint64_t{1} << (owner % 64);
  }
  std::uint64_t moving_bits_ = 0;
  std::array<std::uint32_t, 64> moving_under_bit_{};
  std::unordered_map<NodeId, std::uint32_t, base::FxIdHash> owner_clock_;

  std::vector<std::uint32_t> active_;
  std::vector<TrackHandle> set_list_;
  std::vector<TrackHandle> changed_;
  std::vector<TrackHandle> started_;
  std::vector<TrackHandle> prev_started_;
  std::vector<MotionEvent> events_;
  std::size_t consumed_ = 0;
  OwnerChanges owner_changes_{OwnerChanges::Start::All};

  std::vector<MotionClock> clocks_;
  std::vector<std::uint32_t> free_clocks_;

  double time_ = 0;
  ClockLagState clock_lag_;
  float scale_factor_ = 2.0f;
  bool reduce_motion_ = false;
  std::optional<RetargetStats> stats_;
};

}  // namespace tarn
