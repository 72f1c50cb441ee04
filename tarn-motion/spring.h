#pragma once

#include <array>
#include <cstdint>

namespace tarn {

// The three branches of a damped spring; the numbers are shared with the GPU
// springs shader's segment kinds.
enum class SpringBranch : std::uint8_t { Underdamped = 1, Critical = 2, Overdamped = 3 };

// A spring given as a period and a bounce, resolved to its damping ratio,
// natural frequency and branch.
struct SpringParams {
  float zeta = 1;
  float omega0 = 0;
  SpringBranch branch = SpringBranch::Critical;
};

[[nodiscard]] SpringParams spring_params(float duration, float bounce);

// Stops the program unless 0 < duration < 10000 and |bounce| < 1; for spring
// parameters handed in from outside the motion library.
void check_spring(float duration, float bounce);

// A spring advanced by one fixed time: the exponentials (and the sine and
// cosine) of that time, which hold for every start, computed once. Callers
// that step many values by the same step and spring prepare it once.
struct SpringStep {
  SpringParams params;
  bool to_goal = false;  // t is +infinity: every sample lands on its goal
  float t = 0;           // the time as sampled: never negative, NaN as 0
  float sigma = 0;       // underdamped: the decay rate
  float wd = 0;          // underdamped: the damped frequency
  float r_fast = 0;      // overdamped: the two rates
  float r_slow = 0;
  float e = 0;       // critical, underdamped: the decay; overdamped: the fast one
  float e_slow = 0;  // overdamped: the slow decay
  float cos_wd = 0;
  float sin_wd = 0;
};

[[nodiscard]] SpringStep spring_step(float duration, float bounce, float t);

// Closed-form (position, velocity) of a spring t seconds after it held `from`
// and `velocity`.
[[nodiscard]] std::array<float, 2> spring_sample(float duration, float bounce, float from,
                                                 float velocity, float goal, float t);
// The same for the step's spring and time.
[[nodiscard]] std::array<float, 2> spring_sample(const SpringStep& step, float from, float velocity,
                                                 float goal);

}  // namespace tarn
