#pragma once

// Once a frame, before the offsets step, the rows of growing lists move
// toward their heights: each row's follower and each run of rows that
// grows as one are stepped at a fixed 240 Hz, folded rows collapse once
// their hold ends, and the height the rows gained is left for
// bottom-follow to absorb.

#include <cstdint>

#include "tarn-motion/follower.h"

namespace tarn {

struct GrowthPaint;
struct MotionState;
struct RetainedTree;
struct SpringDesc;
class ScrollTable;

// A frame's time cut into whole steps of 1/240 s and the rest, so that row
// motion does not depend on the frame rate; more than 1 s counts as 1 s.
struct GrowthSteps {
  static constexpr float kStep = 1.0f / 240.0f;

  std::uint32_t whole = 0;
  float rest = 0.0f;  // 0 unless above 1e-6 s
};
[[nodiscard]] GrowthSteps growth_steps(float dt);

// A frame's steps with one spring, prepared once for every follower the
// frame steps with it.
class GrowthStepper {
 public:
  GrowthStepper(const GrowthSteps& steps, const SpringDesc& spring);
  // Steps `f` through the whole steps and then the rest.
  void advance(SpringFollower& f);

 private:
  GrowthSteps steps_;
  FollowerStep whole_;
  FollowerStep rest_;
};

// True while some row still moves. A list's hand-off is stepped after its
// rows, holding its container's bottom-follow in `states`.
bool row_growth_pass(const RetainedTree& tree, MotionState& motion, ScrollTable& states, float dt);

// The soft band paint draws at the moving edge of the growing row `node`:
// the row's fade height this frame in device pixels, within what a half
// float holds.
[[nodiscard]] float growth_band(const GrowthPaint& growth, std::uint32_t node, float scale_factor);

}  // namespace tarn
