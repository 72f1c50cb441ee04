#include "tarn-motion/follower.h"

#include <array>
#include <bit>
#include <cmath>

#include "tarn-motion/spring.h"

namespace tarn {

namespace {

// Minima and maxima here yield the other operand when one is NaN, as
// std::fmin and std::fmax do, which the compiler leaves as library calls;
// these answer as those do here, equal zeros giving the second.
float minf(float x, float y) {
  if (x < y) return x;
  return std::isnan(y) ? x : y;
}

float maxf(float x, float y) {
  if (x > y) return x;
  return std::isnan(y) ? x : y;
}

float clampf(float v, float lo, float hi) {
  return minf(maxf(v, lo), hi);
}

float speed_cap(float diff, bool gentle) {
  float c = diff > 240.0f ? 960.0f : 690.0f;
  return gentle ? minf(c, 450.0f) : c;
}

// Past this many seconds of motion the capped spring's opening limit,
// 112.5 e^(28.2 t), is above every speed cap (960 at most), so it is not
// evaluated.
constexpr float kLimitOpen = 0.1f;

// Overshoot past the target is cut: the follower lands on it and stops.
void land_short_of(SpringFollower& f, std::array<float, 2> sample, float target, float diff) {
  const auto [p, v] = sample;
  if ((diff >= 0.0f && p >= target) || (diff <= 0.0f && p <= target)) {
    f.position = target;
    f.velocity = 0.0f;
  } else {
    f.position = p;
    f.velocity = v;
  }
}

// Coming to rest drops the lead (unless it was left behind by a backward
// jump) and, unless the goal keeps growing, the ramp and its boost.
void come_to_rest(SpringFollower& f) {
  if (f.mode == 2 || !f.backwards) f.lead_mode = LeadMode::None;
  if (!f.growth) {
    f.ramp = 0;
    f.boost = 0.0f;
  }
}

}  // namespace

float SpringFollower::remaining_lead(float at) const {
  switch (lead_mode) {
    case LeadMode::FixedEnd:
      return maxf(lead_a - at, 0.0f);
    case LeadMode::Linear:
      return maxf(lead_b * at + lead_a, 0.0f);
    case LeadMode::None:
      break;
  }
  return 0.0f;
}

bool SpringFollower::within_settle(float dist, float speed) const {
  if (goal == 0.0f || min_duration > 0.0f) return dist <= 1.0f / 128.0f && speed <= 0.5f;
  return dist <= 0.0625f && speed <= 1.5f;
}

void SpringFollower::retarget(float g) {
  if (std::fabs(g - goal) <= 1e-4f) return;
  float lead = remaining_lead(position);
  if (within_settle(std::fabs(goal - position), std::fabs(velocity)) && slack <= 0.01f) {
    elapsed = 0.0f;
  }
  if (growth) boost += 2.0f * maxf(g - goal, 0.0f);
  goal = g;
  distance = std::fabs(g - position);
  pin_pending = 0;
  aux_pending = 0;
  if (mode != 2) {
    backwards = position > g ? 1 : 0;
    if (position > g && position > floor) {
      position = maxf(g, floor);
      distance = std::fabs(g - position);
    } else if (g > position && g > floor) {
      pin = maxf(position, floor);
      pin_pending = 1;
    }
  }
  // The lead shrinks linearly from its current amount to 0 on the way to g.
  lead_mode = distance > 0.015625f && lead > 0.015625f ? LeadMode::Linear : LeadMode::None;
  lead_a = g * lead / (g - position);
  lead_b = -lead / (g - position);
}

void SpringFollower::step(float dt, float spring_duration, float spring_bounce,
                          const FollowerConfig& config, bool gentle) {
  FollowerStep(dt, spring_duration, spring_bounce, config, gentle).advance(*this);
}

FollowerStep::FollowerStep(float dt, float spring_duration, float spring_bounce,
                           const FollowerConfig& config, bool gentle)
    : dt_(dt),
      spring_duration_(spring_duration),
      spring_bounce_(spring_bounce),
      config_(config),
      gentle_(gentle),
      boost_decay_(std::exp(-2.0f * dt)),
      rest_holds_(dt >= 0.0f && !(config.slack_decay < 0.0f)) {}

const SpringStep& FollowerStep::spring(float duration, float bounce) {
  // Bits, not values: -0 and 0 give springs of opposite sign.
  const auto d = std::bit_cast<std::uint32_t>(duration);
  const auto b = std::bit_cast<std::uint32_t>(bounce);
  if (!has_cached_ || d != cached_duration_ || b != cached_bounce_) {
    cached_ = spring_step(duration, bounce, dt_);
    cached_duration_ = d;
    cached_bounce_ = b;
    has_cached_ = true;
  }
  return cached_;
}

// A follower resting on its goal with no slack and no boost: a step leaves
// its value, slack and boost as they are and only drops its rest flags.
bool FollowerStep::stays_at_rest(const SpringFollower& f) const {
  return rest_holds_ && !f.pin_pending && f.position == f.goal && f.velocity == 0.0f &&
         f.slack == 0.0f && f.boost == 0.0f;
}

void FollowerStep::advance(SpringFollower& f) {
  const float d = maxf(f.min_duration, spring_duration_) * maxf(config_.duration_scale, 0.05f);
  check_spring(d, spring_bounce_);
  if (stays_at_rest(f)) {
    f.position = f.goal;
    f.velocity = 0.0f;
    f.slack = 0.0f;
    come_to_rest(f);
    return;
  }
  const float target = f.pin_pending ? f.pin : f.goal;
  const float diff = target - f.position;
  if (f.pin_pending && std::fabs(diff) < 1.0f) {
    f.absorbed += f.remaining_lead(f.position);
    f.lead_mode = LeadMode::None;
    f.position = f.goal;
    f.velocity = 0.0f;
    f.pin_pending = 0;
  } else if (f.within_settle(std::fabs(diff), std::fabs(f.velocity))) {
    f.position = f.goal;
    f.velocity = 0.0f;
  } else {
    move(f, d, target, diff);
  }
  update_slack(f);
  f.boost *= boost_decay_;
  if (f.within_settle(std::fabs(f.goal - f.position), std::fabs(f.velocity)) && f.slack <= 0.01f)
    come_to_rest(f);
}

void FollowerStep::move(SpringFollower& f, float d, float target, float diff) {
  const float dt = dt_;
  if (diff > 0.0f && f.ramp) {
    f.ramp_time = f.growth ? 0.0f : f.ramp_time + dt;
    float g = minf(f.ramp_time / 0.15f, 1.0f);
    float k = minf(maxf(15.5f * g + 2.5f, 0.25f * f.boost), 40.0f);
    float a = clampf(k * k * diff - 2.0f * k * f.velocity, -6000.0f, 6000.0f);
    float v = f.velocity + a * dt;
    float c = speed_cap(diff, gentle_);
    v = maxf(v, 8.0f * g);
    v = minf(minf(v, std::sqrt(12000.0f * diff)), c);
    if (v * dt < diff) {
      f.position += v * dt;
      f.velocity = v;
    } else {
      f.position = f.goal;
      f.velocity = 0.0f;
    }
  } else if (!f.growth && f.mode != 2) {
    land_short_of(f, spring_sample(spring(f.duration, f.bounce), f.position, f.velocity, target),
                  target, diff);
  } else if (f.scaled) {
    float stretched = d * maxf(std::sqrt(f.distance / 300.0f), 1.0f);
    check_spring(stretched, spring_bounce_);
    float to_goal = f.goal - f.position;
    land_short_of(f,
                  spring_sample(spring(stretched, spring_bounce_), f.position, f.velocity, f.goal),
                  f.goal, to_goal);
  } else {
    move_capped(f, d, diff);
  }
  f.elapsed += dt;
}

void FollowerStep::move_capped(SpringFollower& f, float d, float diff) {
  const float dt = dt_;
  float p = spring_sample(spring(d, spring_bounce_), f.position, f.velocity, f.goal)[0];
  float ad = std::fabs(diff);
  float limit = speed_cap(ad, gentle_);
  if (!(f.elapsed >= kLimitOpen)) limit = minf(112.5f * std::exp(28.2f * f.elapsed), limit);
  if (diff > 0.0f && diff < 36.0f && f.growth) {
    float glide = (minf(0.25f * diff, 1.0f) * 0.65f + 0.085f * diff) * 60.0f * config_.glide_speed;
    limit = minf(limit, glide);
  }
  float n = maxf(minf(std::sqrt(3600.0f * ad), std::fabs(f.velocity) - 1800.0f * dt), limit);
  float s = minf(14.0f * ad + 3.0f, n) * dt;
  float delta = clampf(p - f.position, -s, s);
  if (diff >= 0.0f) {
    if (delta >= diff) {
      f.position += diff;
      f.velocity = 0.0f;
    } else {
      f.position += delta;
      f.velocity = delta / dt;
    }
  } else if (delta <= diff) {
    f.position += diff;
    f.velocity = 0.0f;
  } else {
    f.position += delta;
    f.velocity = delta / dt;
  }
}

void FollowerStep::update_slack(SpringFollower& f) const {
  const float dt = dt_;
  float rem = f.goal - f.position;
  if (f.growth || f.mode == 2) {
    float m = rem > 0.25f ? minf(maxf(1.5f * rem, config_.slack_min), config_.slack_max) : 0.0f;
    f.slack =
        m > f.slack ? minf(m, f.slack + 300.0f * dt) : maxf(m, f.slack - config_.slack_decay * dt);
  } else {
    float cap = (f.mode & 1u) != 0 ? f.slack_cap : config_.slack_max;
    float l = std::fabs(rem) > 0.25f && f.lead_mode != LeadMode::FixedEnd
                  ? minf(1.5f * std::fabs(rem), cap)
                  : 0.0f;
    f.slack = l > f.slack ? minf(l, f.slack + 600.0f * dt) : l;
  }
}

}  // namespace tarn
