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

// Closed-form (position, velocity) of a spring t seconds after it held `from`
// and `velocity`.
[[nodiscard]] std::array<float, 2> spring_sample(float duration, float bounce, float from,
                                                 float velocity, float goal, float t);

}  // namespace tarn
