#include "tarn-motion/spring.h"

#include <cmath>
#include <limits>

#include "base/fatal.h"
#include "tarn-motion/math.h"

namespace tarn {

SpringParams spring_params(float duration, float bounce) {
  SpringParams p;
  p.omega0 = 6.2831855f / duration;
  p.zeta = bounce >= 0.0f ? 1.0f - bounce : 1.0f / (1.0f + bounce);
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
  if (!(duration > 0.0f && duration < 10000.0f)) {
    base::fatal("spring duration must be positive seconds");
  }
  if (!(std::fabs(bounce) < 1.0f)) base::fatal("spring bounce must be in (-1, 1)");
}

std::array<float, 2> spring_sample(float duration, float bounce, float from, float velocity,
                                   float goal, float t) {
  float x0 = from - goal;
  float v0 = velocity;
  if (v0 == 0.0f && x0 == 0.0f) return {goal, 0.0f};
  if (t >= std::numeric_limits<float>::infinity()) return {goal, 0.0f};
  float tt = std::isnan(t) ? 0.0f : std::fmax(t, 0.0f);
  SpringParams p = spring_params(duration, bounce);
  float w0 = p.omega0;
  float x = 0;
  float v = 0;
  switch (p.branch) {
    case SpringBranch::Critical: {
      float c = v0 + w0 * x0;
      float e = math::exp(-w0 * tt);
      x = (x0 + c * tt) * e;
      v = ((c - w0 * x0) - w0 * c * tt) * e;
      break;
    }
    case SpringBranch::Underdamped: {
      float sigma = w0 * p.zeta;
      float wd = w0 * std::sqrt(1.0f - p.zeta * p.zeta);
      float b = (v0 + sigma * x0) / wd;
      float e = math::exp(-sigma * tt);
      auto [cs, sn] = math::sin_cos(wd * tt);
      x = e * (x0 * cs + b * sn);
      v = e * ((wd * b - sigma * x0) * cs + (-x0 * wd - sigma * b) * sn);
      break;
    }
    case SpringBranch::Overdamped: {
      float z = std::sqrt(p.zeta * p.zeta - 1.0f);
      float r_fast = -(p.zeta + z) * w0;
      float r_slow = -(p.zeta - z) * w0;
      float b_slow = (v0 - r_fast * x0) / (r_slow - r_fast);
      float b_fast = x0 - b_slow;
      float e_fast = math::exp(r_fast * tt);
      float e_slow = math::exp(r_slow * tt);
      x = b_fast * e_fast + b_slow * e_slow;
      v = r_fast * b_fast * e_fast + r_slow * b_slow * e_slow;
      break;
    }
  }
  return {goal + x, v};
}

}  // namespace tarn
