/*
 * Turns requests into the segments and queued steps that step() later plays. animate starts lanes
 * at once through retarget_lane or, with a delay, queues a StepRecord that apply_due_steps hands
 * to retarget_lane when its time comes. A lane's value is its goal plus the displacement of its
 * main segment and blends, so changing a goal means changing the segments with it. After lanes
 * change, refresh_track_times must rebuild the cached times that step() relies on.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fatal.h"
#include "tarn-motion/store/store.h"

namespace tarn {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kMaxBlends = 7;
constexpr float kCollapsePositionTolerance = 0.0001f;
constexpr float kCollapseVelocityTolerance = 0.001f;

// Under reduced motion movement disappears and fades shorten to a brief ease;
// coasting and jumps stay.
MotionSpec reduced_spec(const MotionSpec& spec, ValueKind kind) {
  if (spec.kind == MotionSpecKind::Decay || spec.kind == MotionSpecKind::Jump) return spec;
  switch (kind) {
    case ValueKind::Geometry:
    case ValueKind::Scale:
    case ValueKind::Turn:
    case ValueKind::Blur:
    case ValueKind::Radius:
      return MotionSpec::jump();
    case ValueKind::Fraction:
    case ValueKind::Color:
    case ValueKind::Presence:
      return MotionSpec::eased(0.18f, Easing{kEaseInOut});
    case ValueKind::Pixels:
    case ValueKind::Trim:
      break;
  }
  return spec;
}

}  // namespace

bool operator==(const MotionRequest& a, const MotionRequest& b) {
  if (!(a.delay == b.delay) || a.token != b.token || !(a.spec == b.spec)) return false;
  if (a.blend != b.blend || a.velocity_mode != b.velocity_mode) return false;
  // The velocity counts only in Given mode, so two requests in another mode are equal even if
  // their unused velocities differ.
  return a.velocity_mode != VelocityMode::Given || a.velocity == b.velocity;
}

// Returns false when no lane needed a new motion; the token then joins the motion already running
// or, on an inactive track, is reported done at once. Explicit velocities take precedence over the
// request's velocity mode.
bool MotionStore::animate(std::uint32_t track, std::span<const float> goals,
                          const MotionRequest& request, std::span<const float> velocities) {
  if (goals.size() > lane_count_[track]) base::fatal("more goals than lanes");
  if (!velocities.empty() && velocities.size() < goals.size()) {
    base::fatal("fewer start velocities than goals");
  }
  double t = track_time(track);
  // Overdue steps go first, so that the lanes are compared and sampled in their present state.
  if (t >= next_due_[track]) apply_due_steps(track, t);

  Identity& id = ids_[track];
  MotionSpec spec = reduce_motion_ ? reduced_spec(request.spec, id.kind) : request.spec;
  float pt = position_tolerance(id.kind);
  float vt = pt * 10.0f;
  BlendMode blend = request.blend;
  if (blend == BlendMode::Auto) {
    blend = spec.kind == MotionSpecKind::Eased ? BlendMode::Additive : BlendMode::Replace;
  }
  double due = t + request.delay;

  bool handled = false;
  std::uint32_t first = first_lane_[track];
  for (std::size_t i = 0; i < goals.size(); ++i) {
    std::uint32_t lane = first + static_cast<std::uint32_t>(i);
    bool given = true;
    float w = 0.0f;
    if (!velocities.empty()) {
      w = velocities[i];
    } else if (request.velocity_mode == VelocityMode::Given) {
      w = request.velocity;
    } else if (request.velocity_mode == VelocityMode::Inherit) {
      given = false;
      // A lane already bound for this goal keeps its motion instead of restarting. Decay is exempt
      // because it works out its own goal from the velocity.
      if (spec.kind != MotionSpecKind::Decay && final_goal(lane) == goals[i]) continue;
    }
    free_steps(lane);
    if (request.delay > 0.0f) {
      // NaN marks a velocity to be inherited; apply_due_steps tests for it and samples the lane
      // when the step starts, not now.
      StepRecord step{spec,  due,  goals[i], given ? w : std::numeric_limits<float>::quiet_NaN(),
                      kNone, blend};
      queue_step(lane, step);
    } else {
      // Measures the jump in velocity across the retarget, for springs that inherit it from a lane
      // still in motion.
      bool measure = stats_ && !given && id.kind == ValueKind::Geometry &&
                     spec.kind == MotionSpecKind::Spring && main_segment(lane).end > t;
      float before = measure ? sample_lane(lane, t)[1] : 0.0f;
      retarget_lane(lane, t, goals[i], spec, blend, given, w, pt, vt);
      if (measure) {
        float error = std::fabs(sample_lane(lane, t)[1] - before);
        stats_->lanes += 1;
        if (std::isnan(stats_->max_velocity_error) || error > stats_->max_velocity_error) {
          stats_->max_velocity_error = error;
        }
      }
    }
    handled = true;
  }
  if (handled) {
    arm_track(track, due + spec.nominal_duration(), request.token);
    return true;
  }
  if (request.token != 0) {
    if (active_pos_[track] != kNone) {
      // The earlier token has to be let go before its field is overwritten.
      let_go_token(track);
      id.token = request.token;
    } else {
      events_.push_back(TokenDone{true, id.prop, request.token, id.owner});
    }
  }
  return false;
}

void MotionStore::retarget_lane(std::uint32_t lane, double t, float goal, const MotionSpec& spec,
                                BlendMode blend, bool has_velocity, float velocity, float pt,
                                float vt) {
  // Sampled before goal_ changes, because the sample adds goal_ to the displacements.
  auto [x, v] = sample_lane(lane, t);
  float w = has_velocity ? velocity : v;
  if (spec.kind == MotionSpecKind::Jump) {
    // A jump leaves a lane as it rests: a lane without a record stays so.
    if (LaneMotion* m = motion_of(lane)) {
      m->last_spec = spec;
      free_blends(lane);
      m->main = MotionSegment{};
    }
    goal_[lane] = goal;
    return;
  }
  LaneMotion& m = moving_lane(lane);
  m.last_spec = spec;
  if (spec.kind == MotionSpecKind::Decay) {
    float k = std::fmax(spec.first, 0.001f);
    free_blends(lane);
    // The goal passed in is not used: a decay ends where its velocity carries it. From x = 10 with
    // w = 200 and k = 4 the goal is 60, and the displacement starts at -50. The floor on k keeps
    // the division finite for a zero rate.
    goal_[lane] = x + w / k;
    m.main =
        w == 0.0f ? MotionSegment{} : MotionSegment::prepare(spec, t, x - goal_[lane], w, pt, vt);
    return;
  }
  if (blend != BlendMode::Additive) {
    free_blends(lane);
    goal_[lane] = goal;
    // One segment takes over from the current position and velocity, so the lane does not jump
    // when its goal does.
    m.main = MotionSegment::prepare(spec, t, x - goal, w, pt, vt);
    return;
  }
  float old_goal = goal_[lane];
  goal_[lane] = goal;
  // The new segment cancels the change of goal at time t. Going from goal 0 to 100 it starts at
  // -100, so the value is unchanged at first. A given velocity enters as its difference from v,
  // since the segments already there supply v.
  MotionSegment added =
      MotionSegment::prepare(spec, t, old_goal - goal, has_velocity ? velocity - v : 0.0f, pt, vt);
  if (added.settled()) return;
  const MotionSegment& main = m.main;
  // A main segment that has run out adds no more motion, so its slot is used before a blend row is
  // taken.
  if (main.settled() || t >= main.end) {
    m.main = added;
    return;
  }
  if (blend_len(lane) < kMaxBlends) {
    std::uint32_t r;
    if (free_blend_ != kNone) {
      r = free_blend_;
      free_blend_ = blends_[r].next;
    } else {
      r = static_cast<std::uint32_t>(blends_.size());
      blends_.push_back({});
    }
    blends_[r] = {added, m.blend_head};
    m.blend_head = r;
    return;
  }
  // Eight segments at once: fold them into one that starts exactly where
  // their sum is.
  auto [x2, v2] = sample_lane(lane, t);
  // x2 already includes the new goal but not added, which is not linked in yet. Going from goal 0
  // to 100 with 20 left to move, x2 is 120 and d is -100, so the fold starts at -80 and the value
  // stays 20. Both samples must come before free_blends.
  auto [d, dv] = added.sample(t);
  free_blends(lane);
  m.main = MotionSegment::prepare(spec, t, x2 + d - goal, v2 + dv, kCollapsePositionTolerance,
                                  kCollapseVelocityTolerance);
}

// Computes the lane afresh at t instead of reading value_, which step() fills for its own time.
// Steps that are due are not applied here.
std::array<float, 2> MotionStore::sample_lane(std::uint32_t lane, double t) const {
  const LaneMotion* m = motion_of(lane);
  if (m == nullptr) m = &kRestingMotion;
  auto [x, v] = m->main.sample(t);
  for (std::uint32_t r = m->blend_head; r != kNone; r = blends_[r].next) {
    auto [bx, bv] = blends_[r].segment.sample(t);
    x += bx;
    v += bv;
  }
  return {goal_[lane] + x, v};
}

void MotionStore::queue_step(std::uint32_t lane, const StepRecord& step) {
  std::uint32_t r;
  if (free_step_ != kNone) {
    r = free_step_;
    free_step_ = steps_[r].next;
  } else {
    r = static_cast<std::uint32_t>(steps_.size());
    steps_.push_back({});
  }
  steps_[r] = step;
  // Keeps the list sorted by due time, with equal times in the order they were queued. The walk
  // holds pointers into steps_, so it must come after the push_back above, which can move the
  // rows.
  std::uint32_t* link = &moving_lane(lane).step_head;
  while (*link != kNone && steps_[*link].due <= step.due)
    link = &steps_[*link].next;
  steps_[r].next = *link;
  *link = r;
}

void MotionStore::apply_due_steps(std::uint32_t track, double t) {
  float pt = position_tolerance(ids_[track].kind);
  float vt = pt * 10.0f;
  std::uint32_t first = first_lane_[track];
  for (std::uint32_t i = 0; i < lane_count_[track]; ++i) {
    std::uint32_t lane = first + i;
    while (step_head(lane) != kNone && steps_[step_head(lane)].due <= t) {
      std::uint32_t r = step_head(lane);
      // Copied because the row goes to the free list, and its next is overwritten, before the step
      // is carried out.
      StepRecord step = steps_[r];
      motion_of(lane)->step_head = step.next;
      steps_[r].next = free_step_;
      free_step_ = r;
      bool given = !std::isnan(step.velocity);
      // Starts at the step's due time, not at t, so a late frame does not delay the motion: a step
      // due at 1.0 and applied at 1.25 is already 0.25 seconds in.
      retarget_lane(lane, step.due, step.goal, step.spec, step.blend, given,
                    given ? step.velocity : 0.0f, pt, vt);
    }
  }
  refresh_track_times(track);
}

// Begins a new run of the track: the old token is let go before the new one is stored, and the
// epoch goes up, so a TrackSettled event tells which run it belongs to.
void MotionStore::arm_track(std::uint32_t track, double nominal_end, std::uint64_t token) {
  let_go_token(track);
  Identity& id = ids_[track];
  id.token = token;
  id.nominal_end = nominal_end;
  id.epoch += 1;
  refresh_track_times(track);
  push_active(track);
  started_.push_back(handle(track));
}

// Rebuilds the cached times from the lanes. With no segment and no queued step they become
// -infinity and +infinity, so the next step() on a running clock finishes the track, as after a
// jump.
void MotionStore::refresh_track_times(std::uint32_t track) {
  double due = kInf;
  double end = -kInf;
  std::uint32_t first = first_lane_[track];
  for (std::uint32_t i = 0; i < lane_count_[track]; ++i) {
    const LaneMotion* m = motion_of(first + i);
    if (m == nullptr) continue;
    // The head is enough, because queue_step keeps the earliest step first.
    if (m->step_head != kNone) due = std::min(due, steps_[m->step_head].due);
    if (!m->main.settled()) end = std::max(end, m->main.end);
    for (std::uint32_t r = m->blend_head; r != kNone; r = blends_[r].next) {
      end = std::max(end, blends_[r].segment.end);
    }
  }
  next_due_[track] = due;
  end_time_[track] = end;
  quiet_[track] = 0;
}

}  // namespace tarn
