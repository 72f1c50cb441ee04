/*
 * Opens, rests, reads and releases tracks. A track is an index into parallel arrays that points at
 * a contiguous block of lanes, and a lane borrows a motion record only once it moves. Opening
 * takes a block and an index, recycled ones first, then enters the track under its key and at the
 * head of its owner's list. Releasing gives these back but leaves the owner's list alone, so a
 * track released singly also needs `unlink_owner`, while `release_owner` drops the whole list.
 */
#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "base/fatal.h"
#include "tarn-motion/free_rows.h"
#include "tarn-motion/store/store.h"

namespace tarn {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

float MotionStore::position_tolerance(ValueKind kind) const {
  switch (kind) {
    case ValueKind::Scale:
    case ValueKind::Turn:
    case ValueKind::Presence:
      return 0.00001f;
    case ValueKind::Fraction:
    case ValueKind::Color:
      return 0.0009765625f;
    case ValueKind::Trim:
      return 0.0001f;
    case ValueKind::Geometry:
    case ValueKind::Blur:
    case ValueKind::Radius:
    case ValueKind::Pixels:
      break;
  }
  // These kinds tighten as the scale factor grows: at 2 the tolerance is 1/256. A factor below 1
  // counts as 1, so the tolerance never exceeds 1/128.
  return 1.0f / (128.0f * std::fmax(scale_factor_, 1.0f));
}

void MotionStore::check_lanes(std::uint32_t track, NodeId owner, PropId prop, std::size_t n) const {
  if (lane_count_[track] == n) return;
  base::fatal(fmt::format("\tproperty {} of {} was created with {} lanes, used with {}",
                          prop_debug(prop), node_debug(owner), lane_count_[track], n));
}

std::uint32_t MotionStore::take_lane_block(std::span<const float> values) {
  const std::size_t n = values.size();
  // Blocks are recycled by exact size and never split or joined: a freed block of four lanes
  // serves only another track of four.
  auto& stack = free_blocks_[n];
  if (!stack.empty()) {
    std::uint32_t first = stack.back();
    stack.pop_back();
    // A freed block gave its motion records back with it.
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t lane = first + static_cast<std::uint32_t>(i);
      goal_[lane] = values[i];
      value_[lane] = values[i];
      velocity_[lane] = 0.0f;
    }
    return first;
  }
  auto first = static_cast<std::uint32_t>(goal_.size());
  // Appended with their values, each lane written once, and lane by lane:
  // a first commit opens thousands of small blocks, and a resize of each
  // array costs several times the appends.
  for (std::size_t i = 0; i < n; ++i) {
    goal_.push_back(values[i]);
    value_.push_back(values[i]);
    velocity_.push_back(0.0f);
    lane_motion_.push_back(kNone);
  }
  return first;
}

const MotionStore::LaneMotion MotionStore::kRestingMotion{};

MotionStore::LaneMotion& MotionStore::moving_lane(std::uint32_t lane) {
  if (LaneMotion* m = motion_of(lane)) return *m;
  const std::uint32_t m = take_free_row(motions_, free_motions_);
  // `rest_lane` leaves the old segment and spec in the row it gives back, so the row is cleared
  // before a new lane reads it.
  motions_[m] = LaneMotion{};
  lane_motion_[lane] = m;
  return motions_[m];
}

void MotionStore::rest_lane(std::uint32_t lane) {
  const std::uint32_t m = lane_motion_[lane];
  if (m == kNone) return;
  // Both chains are reached through the lane's record, so they are freed while `lane_motion_`
  // still names it. With the index cleared first, both calls would return early and the chains
  // would never reach their free lists.
  free_steps(lane);
  free_blends(lane);
  free_motions_.push_back(m);
  lane_motion_[lane] = kNone;
}

void MotionStore::reserve_owners(NodeId end) {
  by_key_.reserve_owners(end);
  owner_head_.reserve(end);
  owner_active_.reserve(end);
}

// Motion records are left out, since a track opens at rest and its lanes hold none.
void MotionStore::reserve_tracks(std::size_t tracks, std::size_t lanes) {
  ids_.reserve(tracks);
  first_lane_.reserve(tracks);
  lane_count_.reserve(tracks);
  end_time_.reserve(tracks);
  next_due_.reserve(tracks);
  active_pos_.reserve(tracks);
  clock_.reserve(tracks);
  quiet_.reserve(tracks);
  goal_.reserve(lanes);
  value_.reserve(lanes);
  velocity_.reserve(lanes);
  lane_motion_.reserve(lanes);
}

std::uint32_t MotionStore::open_track(NodeId owner, PropId prop, ValueKind kind,
                                      std::span<const float> values) {
  // A key already held answers its track untouched: `values` then counts only for its length, and
  // the lanes keep their goals and motion.
  if (std::uint32_t existing = find(owner, prop); existing != kNone) {
    check_lanes(existing, owner, prop, values.size());
    return existing;
  }
  return open_new_track(owner, prop, kind, values);
}

std::uint32_t MotionStore::open_new_track(NodeId owner, PropId prop, ValueKind kind,
                                          std::span<const float> values) {
  std::size_t n = values.size();
  // Checked before the block is taken, because the count indexes `free_blocks_`, which ends at
  // `kMaxLanes`.
  if (n == 0 || n > kMaxLanes) base::fatal("assertion failed: n > 0 && n <= MAX_LANES");
  std::uint32_t first = take_lane_block(values);
  std::uint32_t next_of_owner = owner_head_.find(owner);
  std::uint32_t clock = owner_clock(owner);

  std::uint32_t track;
  if (!free_tracks_.empty()) {
    track = free_tracks_.back();
    free_tracks_.pop_back();
    // A new epoch makes handles to the index's earlier track stale: a handle {3, 0} fails
    // `is_valid` once track 3 reopens at epoch 1. Until then the cleared `alive` flag turns it
    // down.
    ids_[track].epoch += 1;
  } else {
    track = static_cast<std::uint32_t>(ids_.size());
    ids_.push_back({});
    first_lane_.push_back(0);
    lane_count_.push_back(0);
    end_time_.push_back(-kInf);
    next_due_.push_back(kInf);
    active_pos_.push_back(kNone);
    clock_.push_back(0);
    quiet_.push_back(0);
  }
  // The reference is taken only after `ids_` has grown, as the append may move the array.
  Identity& id = ids_[track];
  id.owner = owner;
  id.prop = prop;
  id.kind = kind;
  id.token = 0;
  id.set_count = 0;
  id.nominal_end = -kInf;
  id.next_of_owner = next_of_owner;
  id.alive = true;
  first_lane_[track] = first;
  lane_count_[track] = static_cast<std::uint8_t>(n);
  end_time_[track] = -kInf;
  next_due_[track] = kInf;
  active_pos_[track] = kNone;
  clock_[track] = clock;
  quiet_[track] = 0;

  by_key_.set(owner, prop, track);
  // The new track becomes the list's head and links to the former one: after opening 5 and then 9,
  // the owner's list reads 9, 5.
  owner_head_.set(owner, track);
  // An owner moves only while it holds a track: the table of moving owners
  // takes the room the owners' table takes, as that grows, so the first
  // track to move finds room rather than growing it by the tree's size.
  owner_active_.reserve(owner_head_.room());
  owner_changes_.note(owner);
  return track;
}

void MotionStore::free_blends(std::uint32_t lane) {
  LaneMotion* m = motion_of(lane);
  if (m == nullptr) return;
  std::uint32_t r = m->blend_head;
  while (r != kNone) {
    // The same link serves the lane's chain and the free list, so it is read before it is
    // overwritten. Freeing the chain 4, 6 onto a free list that starts at 2 leaves 6, 4, 2.
    std::uint32_t next = blends_[r].next;
    blends_[r].next = free_blend_;
    free_blend_ = r;
    r = next;
  }
  m->blend_head = kNone;
}

void MotionStore::free_steps(std::uint32_t lane) {
  LaneMotion* m = motion_of(lane);
  if (m == nullptr) return;
  std::uint32_t r = m->step_head;
  while (r != kNone) {
    std::uint32_t next = steps_[r].next;
    steps_[r].next = free_step_;
    free_step_ = r;
    r = next;
  }
  m->step_head = kNone;
}

void MotionStore::let_go_token(std::uint32_t track) {
  Identity& id = ids_[track];
  if (id.token == 0) return;
  events_.push_back(TokenDone{false, id.prop, id.token, id.owner});
  // Token 0 means none. Clearing it keeps a later release from reporting the same token twice.
  id.token = 0;
}

void MotionStore::push_active(std::uint32_t track) {
  // A track already active is not counted again, so the owner's count stays the number of its
  // active tracks.
  if (active_pos_[track] != kNone) return;
  active_pos_[track] = static_cast<std::uint32_t>(active_.size());
  active_.push_back(track);
  const NodeId owner = ids_[track].owner;
  const std::uint32_t moving = owner_active_.find(owner);
  owner_active_.set(owner, moving == base::NodeSlots::kNoSlot ? 1 : moving + 1);
  // The bit counts owners, not tracks, so it goes up only with an owner's first active track.
  // Owners 3 and 67 share bit 3, which stays set until both have stopped.
  if (moving == base::NodeSlots::kNoSlot && moving_under_bit_[owner % 64]++ == 0)
    moving_bits_ |= moving_bit(owner);
}

void MotionStore::remove_active(std::uint32_t track) {
  std::uint32_t pos = active_pos_[track];
  if (pos == kNone) return;
  // The last active track fills the gap, so removal costs the same at any position but does not
  // keep the order: taking 7 out of 7, 2, 9 leaves 9, 2. When the track is itself the last, the
  // move writes its own position back, which is why that is cleared afterwards.
  std::uint32_t last = active_.back();
  active_[pos] = last;
  active_pos_[last] = pos;
  active_.pop_back();
  active_pos_[track] = kNone;
  const NodeId owner = ids_[track].owner;
  const std::uint32_t moving = owner_active_.find(owner);
  if (moving == base::NodeSlots::kNoSlot)
    base::fatal("motion store: an active track its owner lacks");
  if (moving == 1) {
    owner_active_.erase(owner);
    if (--moving_under_bit_[owner % 64] == 0) moving_bits_ &= ~moving_bit(owner);
  } else {
    owner_active_.set(owner, moving - 1);
  }
}

void MotionStore::note_set(std::uint32_t track) {
  ids_[track].set_count += 1;
  set_list_.push_back(handle(track));
  owner_changes_.note(ids_[track].owner);
}

void MotionStore::set_lanes(std::uint32_t track, std::span<const float> values) {
  std::uint32_t first = first_lane_[track];
  std::size_t n = std::min<std::size_t>(values.size(), lane_count_[track]);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t lane = first + static_cast<std::uint32_t>(i);
    // Resting the lane first drops its queued steps and blends, which would otherwise outlive the
    // value set here.
    rest_lane(lane);
    goal_[lane] = values[i];
    value_[lane] = values[i];
    velocity_[lane] = 0.0f;
  }
  next_due_[track] = kInf;
  end_time_[track] = -kInf;
  let_go_token(track);
  remove_active(track);
  note_set(track);
}

bool MotionStore::is_resting_at(std::uint32_t track, std::span<const float> values) const {
  if (active_pos_[track] != kNone || ids_[track].token != 0) return false;
  std::uint32_t first = first_lane_[track];
  if (values.size() > lane_count_[track]) return false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t lane = first + static_cast<std::uint32_t>(i);
    // Written as a negated match so that a NaN on either side answers false.
    if (!(goal_[lane] == values[i] && value_[lane] == values[i] && velocity_[lane] == 0.0f)) {
      return false;
    }
    const LaneMotion* m = motion_of(lane);
    // A lane may still hold a record after its motion has ended, so the record alone does not
    // count as moving.
    if (m != nullptr && (m->step_head != kNone || m->blend_head != kNone || !m->main.settled())) {
      return false;
    }
  }
  return true;
}

void MotionStore::release_lanes(std::uint32_t track) {
  Identity& id = ids_[track];
  // A second release must do nothing: it would put the block and the index on their free lists
  // twice, and two later tracks would share them.
  if (!id.alive) return;
  std::uint32_t first = first_lane_[track];
  // The records go back before the block does, since `take_lane_block` reuses a block without
  // looking at `lane_motion_`.
  for (std::uint32_t i = 0; i < lane_count_[track]; ++i)
    rest_lane(first + i);
  remove_active(track);
  by_key_.erase(id.owner, id.prop);
  free_blocks_[lane_count_[track]].push_back(first);
  let_go_token(track);
  id.alive = false;
  free_tracks_.push_back(track);
  owner_changes_.note(id.owner);
}

// Reads the track's own link, which `release_lanes` leaves in place but a reopened index
// overwrites, so it must run before the index is reused. Taking 5 out of 9, 5, 2 links 9 to 2.
void MotionStore::unlink_owner(NodeId owner, std::uint32_t track) {
  const std::uint32_t head = owner_head_.find(owner);
  if (head == kNone) return;
  if (head == track) {
    std::uint32_t next = ids_[track].next_of_owner;
    if (next == kNone) {
      owner_head_.erase(owner);
    } else {
      owner_head_.set(owner, next);
    }
    return;
  }
  for (std::uint32_t t = head; t != kNone; t = ids_[t].next_of_owner) {
    if (ids_[t].next_of_owner == track) {
      ids_[t].next_of_owner = ids_[track].next_of_owner;
      return;
    }
  }
}

void MotionStore::release_owner(NodeId owner) {
  if (auto c = owner_clock_.find(owner); c != owner_clock_.end()) {
    std::uint32_t clock = c->second;
    owner_clock_.erase(c);
    // Clock 0 is not counted down or freed here; another clock is recycled when its last user
    // leaves.
    if (clock != 0 && --clocks_[clock].users == 0) free_clocks_.push_back(clock);
  }
  std::uint32_t t = owner_head_.find(owner);
  if (t == kNone) return;
  // The list is dropped whole, which spares unlinking each track in turn.
  owner_head_.erase(owner);
  while (t != kNone) {
    std::uint32_t next = ids_[t].next_of_owner;
    release_lanes(t);
    t = next;
  }
}

// Answers where the lane ends up once its queued steps have run: with a goal of 10 and steps to 20
// and then 5, the answer is 5.
float MotionStore::final_goal(std::uint32_t lane) const {
  std::uint32_t r = step_head(lane);
  if (r == kNone) return goal_[lane];
  while (steps_[r].next != kNone)
    r = steps_[r].next;
  return steps_[r].goal;
}

std::uint32_t MotionStore::blend_len(std::uint32_t lane) const {
  std::uint32_t n = 0;
  for (std::uint32_t r = blend_head(lane); r != kNone; r = blends_[r].next)
    ++n;
  return n;
}

// A stale handle leaves `out` untouched, and a short `out` receives only the first goals.
bool MotionStore::track_goals(TrackHandle h, std::span<float> out) const {
  if (!is_valid(h)) return false;
  std::uint32_t first = first_lane_[h.track];
  std::size_t n = std::min<std::size_t>(lane_count_[h.track], out.size());
  for (std::size_t i = 0; i < n; ++i)
    out[i] = final_goal(first + static_cast<std::uint32_t>(i));
  return true;
}

// Both spans need room for every lane of the track, as nothing is cut to fit here.
bool MotionStore::sample_track(TrackHandle h, std::span<float> values,
                               std::span<float> velocities) const {
  if (!is_valid(h)) return false;
  double t = track_time(h.track);
  std::uint32_t first = first_lane_[h.track];
  for (std::uint32_t i = 0; i < lane_count_[h.track]; ++i) {
    auto [v, dv] = sample_lane(first + i, t);
    values[i] = v;
    velocities[i] = dv;
  }
  return true;
}

// The track must have at least four lanes; the count is not checked, and a smaller one would read
// past its block.
std::array<float, 4> MotionStore::track_goal4(std::uint32_t track) const {
  std::uint32_t first = first_lane_[track];
  return {final_goal(first), final_goal(first + 1), final_goal(first + 2), final_goal(first + 3)};
}

// A view into the store's own array, showing the values last stored rather than sampled now.
// Opening a track may grow the array, so the view must not be kept across that.
std::span<const float> MotionStore::lane_values(std::uint32_t track) const {
  return std::span<const float>(value_).subspan(first_lane_[track], lane_count_[track]);
}

std::span<const float> MotionStore::lane_velocities(std::uint32_t track) const {
  return std::span<const float>(velocity_).subspan(first_lane_[track], lane_count_[track]);
}

}  // namespace tarn
