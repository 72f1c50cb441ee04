#pragma once

#include <span>

#include "tarn-motion/value.h"

namespace tarn {

// One keyframe of a sequence; `easing` is the curve used to arrive here.
struct SequenceStep {
  Easing easing;
  double time = 0;  // on the sequence's own axis; the last step's time is its length
  float value = 0;
  float opacity = 1;
  friend bool operator==(const SequenceStep&, const SequenceStep&) = default;
};

struct SequenceSample {
  Easing easing;
  double time = 0;
  float value = 0;
  float opacity = 0;
};

// The sequence at time tau on its own axis (0 to the last step's time).
[[nodiscard]] SequenceSample sequence_at(std::span<const SequenceStep> steps, double tau);

}  // namespace tarn
