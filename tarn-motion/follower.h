#pragma once

#include <cstdint>

#include "tarn-motion/spring.h"

namespace tarn {

// The caller's tuning of a follower's slack and glide.
struct FollowerConfig {
  float slack_max = 0;
  float slack_min = 0;
  float slack_decay = 0;  // per second
  float glide_speed = 1;
  float duration_scale = 1;
};

// A scalar chasing a goal that keeps moving (a scroll position following
// growing content, a size growing as rows arrive). Unlike prepared segments
// it is integrated frame by frame, so it can change its character while the
// goal runs away: a growth ramp, a capped spring, a pin it must reach first,
// and a slack figure callers read. Created zeroed; the owner sets duration,
// bounce, floor, min_duration, mode and the flags.
// How the lead a follower carries ahead of its position runs out.
enum class LeadMode : std::uint32_t { None = 0, FixedEnd = 1, Linear = 2 };

struct SpringFollower {
  std::uint32_t pin_pending = 0;
  float pin = 0;
  std::uint32_t aux_pending = 0;
  float aux = 0;  // kept for the owner; step reads neither
  std::uint32_t ramp = 0;
  float ramp_time = 0;
  std::uint32_t mode = 0;  // 2: capped spring; bit 0: slack_cap applies
  float slack_cap = 0;
  float duration = 0;
  float bounce = 0;
  float floor = 0;
  std::uint8_t backwards = 0;
  LeadMode lead_mode = LeadMode::None;
  float lead_a = 0;
  float lead_b = 0;
  float position = 0;
  float velocity = 0;
  float goal = 0;
  float elapsed = 0;
  float slack = 0;
  float min_duration = 0;
  float distance = 0;
  float absorbed = 0;
  float boost = 0;
  std::uint8_t growth = 0;
  std::uint8_t scaled = 0;

  void retarget(float new_goal);
  void step(float dt, float spring_duration, float spring_bounce, const FollowerConfig& config,
            bool gentle);

  [[nodiscard]] float remaining_lead(float at) const;
  [[nodiscard]] bool within_settle(float dist, float speed) const;
};

// One step of a fixed dt with one spring setting and configuration, for
// stepping many followers (a list's rows, a frame's fixed sub-steps) alike:
// the step's exponentials are computed once per spring met rather than once
// per follower step, and a follower at rest on its goal skips the spring.
class FollowerStep {
 public:
  FollowerStep(float dt, float spring_duration, float spring_bounce, const FollowerConfig& config,
               bool gentle);

  void advance(SpringFollower& f);

 private:
  const SpringStep& spring(float duration, float bounce);
  [[nodiscard]] bool stays_at_rest(const SpringFollower& f) const;
  void move(SpringFollower& f, float d, float target, float diff);
  void move_capped(SpringFollower& f, float d, float diff);
  void update_slack(SpringFollower& f) const;

  float dt_;
  float spring_duration_;
  float spring_bounce_;
  FollowerConfig config_;
  bool gentle_;
  float boost_decay_;
  // Whether a step keeps a resting follower's zero slack and boost at 0: it
  // does for a step forward with a slack that never grows at rest.
  bool rest_holds_;
  SpringStep cached_;
  std::uint32_t cached_duration_ = 0;
  std::uint32_t cached_bounce_ = 0;
  bool has_cached_ = false;
};

}  // namespace tarn
