/*
 * Runs the store's time and turns it into lane values. advance_time moves time_ and the running
 * owner clocks; step() then walks the active tracks, applies due steps, samples segments into
 * value_ and velocity_, and finishes tracks with nothing left to play. Segments, queued steps and
 * the cached end_time_ and next_due_ are kept on the track's own clock, so a change of clock or a
 * lag correction goes through shift_track, which moves them together.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "tarn-motion/free_rows.h"
#include "tarn-motion/store/store.h"

namespace tarn {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
// Lag above this is passed on to the tracks, and lag below its negative is cut off there.
constexpr double kLagLimit = 1.0 / 30.0;
}  // namespace

// Clock 0 stands for the store's own time at rate 1 and is not read from clocks_.
double MotionStore::clock_time(std::uint32_t clock) const {
  return clock == 0 ? time_ : clocks_[clock].time;
}

float MotionStore::clock_rate(std::uint32_t clock) const {
  return clock == 0 ? 1.0f : clocks_[clock].rate;
}

double MotionStore::track_time(std::uint32_t track) const {
  return clock_time(clock_[track]);
}

std::uint32_t MotionStore::owner_clock(NodeId owner) const {
  // While no owner runs on a clock of its own the answer needs no hash.
  if (owner_clock_.empty()) return 0;
  auto it = owner_clock_.find(owner);
  return it == owner_clock_.end() ? 0 : it->second;
}

double MotionStore::owner_time(NodeId owner) const {
  return clock_time(owner_clock(owner));
}

float MotionStore::owner_rate(NodeId owner) const {
  return clock_rate(owner_clock(owner));
}

void MotionStore::advance_time(double now) {
  double delta = now - time_;
  time_ = now;
  for (std::size_t i = 1; i < clocks_.size(); ++i) {
    MotionClock& c = clocks_[i];
    // A clock at rate 0 keeps its time, which freezes its tracks in place.
    if (c.users != 0 && c.rate != 0.0f) c.time += static_cast<double>(c.rate) * delta;
  }
}

// Moves an owner to a clock of the wanted rate, sharing one already in use at that rate if there
// is one. A rate of 1 means clock 0 and no entry in owner_clock_. Negative rates become 0; NaN and
// infinity become 1.
void MotionStore::set_owner_rate(NodeId owner, float rate) {
  float r = std::isfinite(rate) ? std::fmax(rate, 0.0f) : 1.0f;
  std::uint32_t c = owner_clock(owner);
  if ((c != 0 && clocks_[c].rate == r) || (c == 0 && r == 1.0f)) return;

  std::uint32_t n = 0;
  if (r != 1.0f) {
    for (std::size_t i = 1; i < clocks_.size() && n == 0; ++i) {
      if (clocks_[i].users > 0 && clocks_[i].rate == r) n = static_cast<std::uint32_t>(i);
    }
    if (n == 0) {
      // Row 0 is a placeholder, because index 0 already means the store's own time.
      if (clocks_.empty()) clocks_.push_back({0.0, 1.0f, 0});
      n = take_free_row(clocks_, free_clocks_);
      clocks_[n] = {time_, r, 0};
    }
  }
  // Shifting every time by the clock difference keeps each motion at the same
  // point of its curve across the change of clock.
  double d = clock_time(n) - clock_time(c);
  if (n == 0) {
    owner_clock_.erase(owner);
  } else {
    clocks_[n].users += 1;
    owner_clock_[owner] = n;
  }
  // If the old clock reads 4 and the new one 10, d is 6: a segment started at 3 now starts at 9
  // and is still 1 second in.
  for (std::uint32_t t = owner_head_.find(owner); t != kNone; t = ids_[t].next_of_owner) {
    shift_track(t, d);
    clock_[t] = n;
  }
  if (c != 0 && --clocks_[c].users == 0) free_clocks_.push_back(c);
}

void MotionStore::shift_track(std::uint32_t track, double d) {
  // Cleared even when d is 0, so the next step() looks at the track again.
  quiet_[track] = 0;
  if (d == 0.0) return;
  std::uint32_t first = first_lane_[track];
  for (std::uint32_t i = 0; i < lane_count_[track]; ++i) {
    // A lane without a record holds no segment whose time could move.
    LaneMotion* m = motion_of(first + i);
    if (m == nullptr) continue;
    m->main.shift(d);
    for (std::uint32_t r = m->blend_head; r != kNone; r = blends_[r].next) {
      blends_[r].segment.shift(d);
    }
    for (std::uint32_t r = m->step_head; r != kNone; r = steps_[r].next)
      steps_[r].due += d;
  }
  // The cached times must move with the segments and steps they were derived from; infinite ones
  // stay infinite.
  end_time_[track] += d;
  next_due_[track] += d;
  ids_[track].nominal_end += d;
}

// Puts the lanes exactly on their goals, dropping whatever remainder is within tolerance, then
// reports the settling and the token. Clearing the token keeps it from being reported a second
// time.
void MotionStore::finish_track(std::uint32_t track) {
  std::uint32_t first = first_lane_[track];
  for (std::uint32_t i = 0; i < lane_count_[track]; ++i) {
    std::uint32_t lane = first + i;
    free_blends(lane);
    if (LaneMotion* m = motion_of(lane)) m->main = MotionSegment{};
    value_[lane] = goal_[lane];
    velocity_[lane] = 0.0f;
  }
  Identity& id = ids_[track];
  events_.push_back(TrackSettled{id.prop, track, id.epoch, id.owner});
  if (id.token != 0) {
    events_.push_back(TokenDone{true, id.prop, id.token, id.owner});
    id.token = 0;
  }
  remove_active(track);
}

std::size_t MotionStore::step() {
  // Drops just the events counted by the previous step(). Events added since then, such as a
  // TokenDone from animate, stay and are part of this step's count.
  events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(consumed_));
  consumed_ = 0;

  changed_.clear();
  for (TrackHandle h : set_list_) {
    if (is_valid(h)) changed_.push_back(h);
  }
  set_list_.clear();
  std::swap(prev_started_, started_);
  started_.clear();

  std::size_t p = 0;
  while (p < active_.size()) {
    std::uint32_t k = active_[p];
    std::uint32_t clock = clock_[k];
    double tau = clock_time(clock);
    // Quiet means the values cannot change now: the clock is paused, or the segments are over and
    // the next step is not yet due. The first quiet pass still samples, to write the resting
    // values; later passes skip the track until something clears quiet_.
    bool quiet =
        (clock != 0 && clocks_[clock].rate == 0.0f) || (tau < next_due_[k] && tau >= end_time_[k]);
    if (quiet && quiet_[k]) {
      ++p;
      continue;
    }
    changed_.push_back(handle(k));
    owner_changes_.note(ids_[k].owner);
    if (tau >= next_due_[k]) apply_due_steps(k, tau);
    // Set after apply_due_steps, which clears quiet_ through refresh_track_times.
    quiet_[k] = quiet ? 1 : 0;
    std::uint32_t first = first_lane_[k];
    for (std::uint32_t i = 0; i < lane_count_[k]; ++i) {
      std::uint32_t lane = first + i;
      LaneMotion* m = motion_of(lane);
      auto [x, v] = (m != nullptr ? m->main : kRestingMotion.main).sample(tau);
      value_[lane] = goal_[lane] + x;
      velocity_[lane] = v;
      if (m == nullptr) continue;
      // Walks by the address of the link, so an ended blend can be unlinked without tracking its
      // predecessor. Its row goes to the free list.
      std::uint32_t* link = &m->blend_head;
      while (*link != kNone) {
        std::uint32_t r = *link;
        if (blends_[r].segment.end <= tau) {
          *link = blends_[r].next;
          blends_[r].next = free_blend_;
          free_blend_ = r;
          continue;
        }
        auto [bx, bv] = blends_[r].segment.sample(tau);
        value_[lane] += bx;
        velocity_[lane] += bv;
        link = &blends_[r].next;
      }
    }
    // A track with a step still queued stays active although nothing moves. After finishing, p is
    // not advanced, because the track has left active_.
    if (tau >= end_time_[k] && next_due_[k] == kInf) {
      finish_track(k);
      continue;
    }
    ++p;
  }
  consumed_ = events_.size();
  return consumed_;
}

// Without owner clocks no track can be paused, so a non-empty list is enough.
bool MotionStore::is_animating() const {
  if (owner_clock_.empty()) return !active_.empty();
  return std::any_of(active_.begin(), active_.end(), [this](std::uint32_t k) {
    return clock_[k] == 0 || clocks_[clock_[k]].rate != 0.0f;
  });
}

// Gives the store time at which a waiting track next needs a step(). Nothing is returned when a
// track is still moving or ready to finish, and also when there is nothing to wait for; paused
// tracks are left out.
std::optional<double> MotionStore::next_wake() const {
  double candidate = kInf;
  for (std::uint32_t k : active_) {
    std::uint32_t clock = clock_[k];
    if (clock != 0 && clocks_[clock].rate == 0.0f) continue;
    double tau = clock_time(clock);
    if (end_time_[k] > tau) return std::nullopt;
    if (next_due_[k] <= tau) {
      candidate = std::min(candidate, time_);
    } else if (!std::isfinite(next_due_[k])) {
      return std::nullopt;
    } else {
      // Not zero, since paused clocks were skipped above. A step due 1 second ahead on a clock at
      // rate 0.5 is 2 seconds away in store time.
      double rate = clock_rate(clock);
      candidate = std::min(candidate, time_ + std::max(next_due_[k] - tau, 0.0) / rate);
    }
  }
  if (!std::isfinite(candidate)) return std::nullopt;
  return candidate;
}

void MotionStore::shift_started(std::span<const TrackHandle> handles, double d) {
  if (!(d > 0.0)) return;
  std::vector<TrackHandle> sorted(handles.begin(), handles.end());
  // Sorting brings handles of the same track together, so a repeated handle does not shift its
  // track twice.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](TrackHandle a, TrackHandle b) { return a.track < b.track; });
  std::uint32_t last = kNone;
  for (TrackHandle h : sorted) {
    if (!is_valid(h) || h.track == last) continue;
    last = h.track;
    shift_track(h.track, d * static_cast<double>(clock_rate(clock_[h.track])));
  }
}

// Adds up how far the animation clock falls behind scaled wall time. If the wall moves 0.05 and
// the animation 0.01, lag grows by 0.04; from zero that passes 1/30, so the active tracks are
// moved and lag restarts at 0. The first call just records its times.
double MotionStore::correct_clock_lag(double animation_clock, double wall_time, float time_scale) {
  ClockLagState& state = clock_lag_;
  const double t = animation_clock + state.clock_offset;
  if (state.has_previous) {
    const double wall_step = (wall_time - state.previous_wall) * static_cast<double>(time_scale);
    state.lag = std::max(state.lag + wall_step - (t - state.previous_animation), -kLagLimit);
  }
  state.has_previous = true;
  state.previous_wall = wall_time;
  state.previous_animation = t;
  if (!(state.lag > kLagLimit)) return state.lag;

  const double lag = std::exchange(state.lag, 0.0);
  // A negative shift makes motions start earlier, so they skip ahead by the lost time, scaled to
  // their own clock.
  for (std::uint32_t track : active_)
    shift_track(track, -lag * static_cast<double>(clock_rate(clock_[track])));
  return state.lag;
}

}  // namespace tarn
