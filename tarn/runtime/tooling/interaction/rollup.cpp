/*
 * Groups interaction latencies by route, control and action into histograms with geometric
 * buckets, and hands a window's groups over as one batch. Adding touches only the table; the
 * caller sets the window's start, without which flush_rollups gives nothing.
 */
#include "tarn/runtime/tooling/interaction/rollup.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace tarn {
namespace {

constexpr double kFirstBound = 0.1;
constexpr double kGrowth = 1.15;
constexpr double kLogGrowth = 0.13976194237515863;
constexpr auto kWindow = std::chrono::seconds(60);

// The rotations make position matter: with a plain XOR, equal route and control hashes would
// cancel out and swapped ones would share a key.
std::uint64_t group_key(std::uint64_t route, std::uint64_t control, std::uint64_t action) {
  return route ^ std::rotl(control, 21) ^ std::rotl(action, 4);
}

}  // namespace

// 1 ms gives ceil(16.47) = 17, whose bound is about 1.076 ms. NaN and values up to 0.1 ms fall in
// bucket 0; the last bucket takes all above roughly 580 ms.
std::size_t rollup_bucket(double ms) {
  if (!(ms > kFirstBound)) return 0;
  const double index = std::ceil(std::log(ms / kFirstBound) / kLogGrowth);
  return static_cast<std::size_t>(std::clamp(index, 0.0, double(kRollupBuckets - 1)));
}

// Ten values at q 0.5 give rank 5. One value of 0.105 ms sits in bucket 1, bound 0.115, and is
// reported as 0.105. An empty entry gives its max, 0.
double rollup_percentile(const RollupEntry& entry, double q) {
  const double wanted = std::clamp(std::ceil(q * entry.count), 0.0,
                                   double(std::numeric_limits<std::uint32_t>::max()));
  const std::uint64_t most = std::max<std::uint64_t>(entry.count, 1);
  const std::uint64_t rank = std::clamp<std::uint64_t>(std::uint64_t(wanted), 1, most);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kRollupBuckets; ++i) {
    sum += entry.buckets[i];
    if (sum < rank) continue;
    // The last bucket holds everything above its lower bound.
    if (i == kRollupBuckets - 1) return entry.max;
    const double bound = kFirstBound * std::pow(kGrowth, double(i));
    return std::isnan(bound) ? entry.max : std::min(entry.max, bound);
  }
  return entry.max;
}

void rollup_add(RollupTable& table, const NamedTrace& route, const NamedTrace& control,
                std::string_view action, double input_to_present_ms, bool slow,
                bool scheduler_wait) {
  const std::uint64_t key = group_key(route.hash, control.hash, trace_name_hash(action));
  auto [at, added] = table.try_emplace(key);
  RollupEntry& entry = at->second;
  if (added) {
    entry.route = route.name;
    entry.route_hash = route.hash;
    entry.control = control.name;
    entry.control_hash = control.hash;
    entry.action = action;
  }
  ++entry.count;
  entry.slow += slow ? 1 : 0;
  entry.scheduler_wait += scheduler_wait ? 1 : 0;
  if (input_to_present_ms > entry.max || std::isnan(entry.max)) entry.max = input_to_present_ms;
  ++entry.buckets[rollup_bucket(input_to_present_ms)];
}

std::optional<RollupBatch> flush_rollups(RollupWindow& window, bool force, TraceInstant now) {
  if (!window.start || window.table.empty()) return std::nullopt;
  // Age is floored to seconds, so 59.9 s is not yet due; a `now` before the start is never due
  // unless forced.
  if (!force && (now < *window.start ||
                 std::chrono::floor<std::chrono::seconds>(now - *window.start) < kWindow)) {
    return std::nullopt;
  }
  RollupBatch batch{{}, *window.start, now};
  batch.entries.reserve(window.table.size());
  for (auto& [key, entry] : window.table)
    batch.entries.push_back(std::move(entry));
  window.table.clear();
  window.start.reset();
  return batch;
}

}  // namespace tarn
