/*
 * Solves a damped spring in closed form in two stages. spring_step resolves the parameters and
 * does the work that depends on time alone; spring_sample then fits that to a start, a velocity
 * and a goal. Neither stage calls check_spring, so outside input has to be checked before it gets
 * here.
 */
#include "tarn-motion/spring.h"

#include <cmath>
#include <limits>

#include "base/fatal.h"
#include "tarn-motion/math.h"

namespace tarn {

SpringParams spring_params(float duration, float bounce) {
  SpringParams p;
  p.omega0 = 6.2831855f / duration;
  // Both forms give 1 at bounce 0. Bounce 0.2 gives 0.8, underdamped; bounce -0.5 gives 1 / 0.5 =
  // 2, overdamped.
  p.zeta = bounce >= 0.0f ? 1.0f - bounce : 1.0f / (1.0f + bounce);
  // Close to 1 the other branches would divide by nearly zero (wd, or r_slow - r_fast), so a small
  // band takes the critical form.
  if (std::fabs(p.zeta - 1.0f) < 1e-4f) {
    p.branch = SpringBranch::Critical;
  } else if (p.zeta < 1.0f) {
    p.branch = SpringBranch::Underdamped;
  } else {
    p.branch = SpringBranch::Overdamped;
  }
  return p;
}

void check_spring(float duration, float bounce) {
  // The negated range test also stops on NaN.
  if (!(duration > 0.0f && duration < 10000.0f)) {
    base::fatal("spring duration must be positive seconds");
  }
  if (!(std::fabs(bounce) < 1.0f)) base::fatal("spring bounce must be in (-1, 1)");
}

SpringStep spring_step(float duration, float bounce, float t) {
  SpringStep s;
  s.params = spring_params(duration, bounce);
  s.to_goal = t >= std::numeric_limits<float>::infinity();
  if (s.to_goal) return s;
  s.t = std::isnan(t) ? 0.0f : std::fmax(t, 0.0f);
  const float w0 = s.params.omega0;
  const float zeta = s.params.zeta;
  switch (s.params.branch) {
    case SpringBranch::Critical:
      s.e = math::exp(-w0 * s.t);
      break;
    case SpringBranch::Underdamped: {
      s.sigma = w0 * zeta;
      s.wd = w0 * std::sqrt(1.0f - zeta * zeta);
      s.e = math::exp(-s.sigma * s.t);
      const auto [cs, sn] = math::sin_cos(s.wd * s.t);
      s.cos_wd = cs;
      s.sin_wd = sn;
      break;
    }
    case SpringBranch::Overdamped: {
      const float z = std::sqrt(zeta * zeta - 1.0f);
      s.r_fast = -(zeta + z) * w0;
      s.r_slow = -(zeta - z) * w0;
      s.e = math::exp(s.r_fast * s.t);
      s.e_slow = math::exp(s.r_slow * s.t);
      break;
    }
  }
  return s;
}

std::array<float, 2> spring_sample(float duration, float bounce, float from, float velocity,
                                   float goal, float t) {
  // Tested before spring_step so that a value resting on its goal costs no exponentials.
  if (velocity == 0.0f && from - goal == 0.0f) return {goal, 0.0f};
  return spring_sample(spring_step(duration, bounce, t), from, velocity, goal);
}

std::array<float, 2> spring_sample(const SpringStep& s, float from, float velocity, float goal) {
  const float x0 = from - goal;
  const float v0 = velocity;
  if (v0 == 0.0f && x0 == 0.0f) return {goal, 0.0f};
  if (s.to_goal) return {goal, 0.0f};
  const float w0 = s.params.omega0;
  const float tt = s.t;
  float x = 0;
  float v = 0;
  switch (s.params.branch) {
    case SpringBranch::Critical: {
      // Chosen so that time 0 gives back the start: there e is 1, x is x0 and v is c - w0 * x0 =
      // v0.
      const float c = v0 + w0 * x0;
      x = (x0 + c * tt) * s.e;
      v = ((c - w0 * x0) - w0 * c * tt) * s.e;
      break;
    }
    case SpringBranch::Underdamped: {
      const float sigma = s.sigma;
      const float b = (v0 + sigma * x0) / s.wd;
      x = s.e * (x0 * s.cos_wd + b * s.sin_wd);
      v = s.e * ((s.wd * b - sigma * x0) * s.cos_wd + (-x0 * s.wd - sigma * b) * s.sin_wd);
      break;
    }
    case SpringBranch::Overdamped: {
      const float r_fast = s.r_fast;
      const float r_slow = s.r_slow;
      // Solves b_fast + b_slow = x0 together with r_fast * b_fast + r_slow * b_slow = v0.
      const float b_slow = (v0 - r_fast * x0) / (r_slow - r_fast);
      const float b_fast = x0 - b_slow;
      x = b_fast * s.e + b_slow * s.e_slow;
      v = r_fast * b_fast * s.e + r_slow * b_slow * s.e_slow;
      break;
    }
  }
  return {goal + x, v};
}

}  // namespace tarn
