/*
 * Animates a block of rows with a single spring over their summed height. A run is built at rest
 * at the current total and aimed at the target total; each advance steps the follower and pours
 * its height into the rows from the first on, writing the results back into the shared row
 * records. The check is what ends a run, so it belongs before an advance that relies on unchanged
 * targets and neighbours.
 */
#include "tarn/runtime/motion/growth_run.h"

#include <algorithm>
#include <cmath>

namespace tarn {

namespace {

// Slack for comparing heights, so that rounding neither dissolves a run nor makes a full row look
// half grown.
constexpr float kEpsilon = 1e-4f;

bool targets_kept(const GrowthRun& run, const GrowthRows& rows) {
  for (std::size_t i = 0; i < run.row_ids.size() && i < run.targets.size(); ++i) {
    const auto row = rows.find(run.row_ids[i]);
    // The negated comparison makes a NaN target count as changed. Rows without a record are passed
    // over.
    if (row != rows.end() && !(std::abs(row->second.target - run.targets[i]) <= kEpsilon))
      return false;
  }
  return true;
}

bool adjacent(const GrowthRun& run,
              const std::function<std::optional<std::uint64_t>(std::uint64_t)>& position_of) {
  std::optional<std::uint64_t> previous;
  for (const std::uint64_t id : run.row_ids) {
    const std::optional<std::uint64_t> at = position_of(id);
    // Positions 4, 5, 6 pass; 4, 6 or a row without a position fail.
    if (!at || (previous && *at != *previous + 1)) return false;
    previous = at;
  }
  return true;
}

}  // namespace

std::optional<GrowthRun> GrowthRun::build(const std::vector<std::uint64_t>& row_ids,
                                          const GrowthRows& rows) {
  GrowthRun run;
  float height = 0.0f;
  float target = 0.0f;
  for (const std::uint64_t id : row_ids) {
    const auto row = rows.find(id);
    if (row == rows.end()) return std::nullopt;
    const GrowthRow& r = row->second;
    height += r.height;
    target += r.target;
    // Capacity covers both ends of the motion: a row shrinking from 40 to 0 holds 40, one growing
    // from 0 to 30 holds 30.
    run.capacities.push_back(std::isnan(r.target) ? r.height : std::max(r.height, r.target));
    run.targets.push_back(r.target);
  }
  // The empty test must come first, as `front` needs an element; the loop has already shown that
  // every id has a record.
  if (row_ids.empty() || rows.at(row_ids.front()).kind == GrowthRow::kGrowsAlone)
    return std::nullopt;
  const SpringDesc& spring = rows.at(row_ids.front()).spring;
  run.row_ids = row_ids;
  run.follower.position = height;
  run.follower.velocity = 0.0f;
  run.follower.duration = spring.duration;
  run.follower.bounce = spring.bounce;
  run.follower.retarget(target);
  return run;
}

float GrowthRun::advance(std::uint32_t steps, float remainder, const SpringDesc& spring,
                         GrowthRows& rows) {
  const FollowerConfig config;
  // The fixed step is prepared once and reused; the remainder has another length and is stepped
  // separately.
  FollowerStep step(kStep, spring.duration, spring.bounce, config, false);
  for (std::uint32_t i = 0; i < steps; ++i)
    step.advance(follower);
  if (remainder > 0.0f) follower.step(remainder, spring.duration, spring.bounce, config, false);

  const float lead = follower.remaining_lead(follower.position);
  float left = follower.position;
  float gained = 0.0f;
  for (std::size_t i = 0; i < row_ids.size() && i < capacities.size(); ++i) {
    const float capacity = capacities[i];
    // A height of 50 over capacities 30, 40 and 20 gives shares 30, 20 and 0. Only the second row
    // is part way, so it alone gets the follower's velocity and lead.
    const float share = std::min(capacity, std::max(left, 0.0f));
    left -= capacity;
    const auto row = rows.find(row_ids[i]);
    // A missing row has already used up its capacity, so the rows after it keep their shares.
    if (row == rows.end()) continue;
    GrowthRow& r = row->second;
    const bool growing = share > kEpsilon && share < capacity - kEpsilon;
    r.velocity = growing ? follower.velocity : 0.0f;
    r.lead = growing ? lead : 0.0f;
    // Must read the old height before it is replaced; shrinking rows add nothing.
    gained += std::max(share - r.height, 0.0f);
    r.height = share;
  }
  return gained;
}

bool GrowthRun::check(std::optional<GrowthRun>& run,
                      const std::function<std::optional<std::uint64_t>(std::uint64_t)>& position_of,
                      GrowthRows& rows) {
  if (!run) return false;
  if (targets_kept(*run, rows) && adjacent(*run, position_of)) return true;
  for (const std::uint64_t id : run->row_ids) {
    const auto row = rows.find(id);
    if (row == rows.end()) continue;
    GrowthRow& r = row->second;
    // Copies the speed before the run is reset. Rows still empty, at their target or shrinking
    // keep their own velocity.
    if (r.height > kEpsilon && r.height < r.target - kEpsilon) r.velocity = run->follower.velocity;
  }
  run.reset();
  return false;
}

}  // namespace tarn
