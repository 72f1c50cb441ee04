#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "tarn-motion/follower.h"
#include "tarn-motion/scene/scene.h"

namespace tarn {

// What the growth step keeps of a row whose height animates.
struct GrowthRow {
  // Rows of this kind grow on their own, never as part of a run.
  static constexpr std::int32_t kGrowsAlone = 2;

  float height = 0.0f;
  float velocity = 0.0f;
  float target = 0.0f;
  float lead = 0.0f;
  std::int32_t kind = 0;
  SpringDesc spring;
};

using GrowthRows = std::unordered_map<std::uint64_t, GrowthRow, base::FxIdHash>;

// Adjacent rows that grow or shrink together: one follower drives their
// total height and the rows fill up in order, so a block of new rows
// unrolls as one motion.
struct GrowthRun {
  static constexpr float kStep = 1.0f / 240.0f;

  std::vector<std::uint64_t> row_ids;
  // Per row, the larger of its current and its target height.
  std::vector<float> capacities;
  std::vector<float> targets;
  SpringFollower follower;

  // None when a row has no growth record or the first grows on its own.
  [[nodiscard]] static std::optional<GrowthRun> build(const std::vector<std::uint64_t>& row_ids,
                                                      const GrowthRows& rows);
  // Steps the follower over `steps` steps of 1/240 s and then `remainder`,
  // and shares its height out; answers the height the rows gained.
  float advance(std::uint32_t steps, float remainder, const SpringDesc& spring, GrowthRows& rows);
  // Whether the run still holds: no row's target changed and the rows,
  // at the positions `position_of` gives, are still adjacent. Otherwise the
  // run is dissolved, its half-grown rows going on at the follower's speed.
  static bool check(std::optional<GrowthRun>& run,
                    const std::function<std::optional<std::uint64_t>(std::uint64_t)>& position_of,
                    GrowthRows& rows);
};

}  // namespace tarn
