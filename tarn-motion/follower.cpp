#include "tarn-motion/follower.h"

#include <cmath>

#include "tarn-motion/spring.h"

namespace tarn {

namespace {

// Minima and maxima here yield the other operand when one is NaN.
float clampf(float v, float lo, float hi) {
  return std::fmin(std::fmax(v, lo), hi);
}

float speed_cap(float diff, bool gentle) {
  float c = diff > 240.0f ? 960.0f : 690.0f;
  return gentle ? std::fmin(c, 450.0f) : c;
}

}  // namespace

float SpringFollower::remaining_lead(float at) const {
  switch (lead_mode) {
    case LeadMode::FixedEnd:
      return std::fmax(lead_a - at, 0.0f);
    case LeadMode::Linear:
      return std::fmax(lead_b * at + lead_a, 0.0f);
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
  if (growth) boost += 2.0f * std::fmax(g - goal, 0.0f);
  goal = g;
  distance = std::fabs(g - position);
  pin_pending = 0;
  aux_pending = 0;
  if (mode != 2) {
    backwards = position > g ? 1 : 0;
    if (position > g && position > floor) {
      position = std::fmax(g, floor);
      distance = std::fabs(g - position);
    } else if (g > position && g > floor) {
      pin = std::fmax(position, floor);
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
  float d = std::fmax(min_duration, spring_duration) * std::fmax(config.duration_scale, 0.05f);
  check_spring(d, spring_bounce);
  float target = pin_pending ? pin : goal;
  float diff = target - position;

  if (pin_pending && std::fabs(diff) < 1.0f) {
    absorbed += remaining_lead(position);
    lead_mode = LeadMode::None;
    position = goal;
    velocity = 0.0f;
    pin_pending = 0;
  } else if (within_settle(std::fabs(diff), std::fabs(velocity))) {
    position = goal;
    velocity = 0.0f;
  } else if (diff > 0.0f && ramp) {
    ramp_time = growth ? 0.0f : ramp_time + dt;
    float g = std::fmin(ramp_time / 0.15f, 1.0f);
    float k = std::fmin(std::fmax(15.5f * g + 2.5f, 0.25f * boost), 40.0f);
    float a = clampf(k * k * diff - 2.0f * k * velocity, -6000.0f, 6000.0f);
    float v = velocity + a * dt;
    float c = speed_cap(diff, gentle);
    v = std::fmax(v, 8.0f * g);
    v = std::fmin(std::fmin(v, std::sqrt(12000.0f * diff)), c);
    if (v * dt < diff) {
      position += v * dt;
      velocity = v;
    } else {
      position = goal;
      velocity = 0.0f;
    }
    elapsed += dt;
  } else if (!growth && mode != 2) {
    auto [p, v] = spring_sample(duration, bounce, position, velocity, target, dt);
    if ((diff >= 0.0f && p >= target) || (diff <= 0.0f && p <= target)) {
      position = target;
      velocity = 0.0f;
    } else {
      position = p;
      velocity = v;
    }
    elapsed += dt;
  } else if (scaled) {
    float stretched = d * std::fmax(std::sqrt(distance / 300.0f), 1.0f);
    check_spring(stretched, spring_bounce);
    float to_goal = goal - position;
    auto [p, v] = spring_sample(stretched, spring_bounce, position, velocity, goal, dt);
    if ((to_goal >= 0.0f && p >= goal) || (to_goal <= 0.0f && p <= goal)) {
      position = goal;
      velocity = 0.0f;
    } else {
      position = p;
      velocity = v;
    }
    elapsed += dt;
  } else {
    float p = spring_sample(d, spring_bounce, position, velocity, goal, dt)[0];
    float ad = std::fabs(diff);
    float limit = std::fmin(112.5f * std::exp(28.2f * elapsed), speed_cap(ad, gentle));
    if (diff > 0.0f && diff < 36.0f && growth) {
      float glide =
          (std::fmin(0.25f * diff, 1.0f) * 0.65f + 0.085f * diff) * 60.0f * config.glide_speed;
      limit = std::fmin(limit, glide);
    }
    float n =
        std::fmax(std::fmin(std::sqrt(3600.0f * ad), std::fabs(velocity) - 1800.0f * dt), limit);
    float s = std::fmin(14.0f * ad + 3.0f, n) * dt;
    float delta = clampf(p - position, -s, s);
    if (diff >= 0.0f) {
      if (delta >= diff) {
        position += diff;
        velocity = 0.0f;
      } else {
        position += delta;
        velocity = delta / dt;
      }
    } else if (delta <= diff) {
      position += diff;
      velocity = 0.0f;
    } else {
      position += delta;
      velocity = delta / dt;
    }
    elapsed += dt;
  }

  float rem = goal - position;
  if (growth || mode == 2) {
    float m =
        rem > 0.25f ? std::fmin(std::fmax(1.5f * rem, config.slack_min), config.slack_max) : 0.0f;
    slack = m > slack ? std::fmin(m, slack + 300.0f * dt)
                      : std::fmax(m, slack - config.slack_decay * dt);
  } else {
    float cap = (mode & 1u) != 0 ? slack_cap : config.slack_max;
    float l = std::fabs(rem) > 0.25f && lead_mode != LeadMode::FixedEnd
                  ? std::fmin(1.5f * std::fabs(rem), cap)
                  : 0.0f;
    slack = l > slack ? std::fmin(l, slack + 600.0f * dt) : l;
  }
  boost *= std::exp(-2.0f * dt);
  if (within_settle(std::fabs(rem), std::fabs(velocity)) && slack <= 0.01f) {
    if (mode == 2 || !backwards) lead_mode = LeadMode::None;
    if (!growth) {
      ramp = 0;
      boost = 0.0f;
    }
  }
}

}  // namespace tarn
