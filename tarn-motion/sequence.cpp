/*
 * Evaluates a keyframe sequence at one time by finding the two steps around tau and blending them
 * with the arriving step's easing; outside the range it holds the first or last step.
 */
#include "tarn-motion/sequence.h"

#include <algorithm>
#include <cmath>

#include "base/fatal.h"

namespace tarn {

SequenceSample sequence_at(std::span<const SequenceStep> steps, double tau) {
  if (steps.empty()) base::fatal("a sequence needs at least one step");
  const SequenceStep& first = steps.front();
  if (tau <= 0.0 || steps.size() == 1)
    return {first.easing, first.time, first.value, first.opacity};
  std::size_t i = 1;
  // A step at exactly tau is passed: with times 0, 1, 1, 2 and tau 1, the blend starts from the
  // third step.
  while (i < steps.size() && !(steps[i].time > tau))
    ++i;
  if (i == steps.size()) {
    i = steps.size() - 1;
    tau = steps.back().time;
  }
  const SequenceStep& prev = steps[i - 1];
  const SequenceStep& next = steps[i];
  double m = (tau - prev.time) / (next.time - prev.time);
  float u = next.easing.sample(static_cast<float>(m))[0];
  float value = prev.value + (next.value - prev.value) * u;
  float opacity = std::fmax(prev.opacity + (next.opacity - prev.opacity) * u, 0.0f);
  return {next.easing, tau, value, opacity};
}

}  // namespace tarn
