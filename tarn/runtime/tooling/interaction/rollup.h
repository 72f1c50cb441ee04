#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tarn/runtime/tooling/interaction/names.h"

namespace tarn {

using TraceInstant = std::chrono::steady_clock::time_point;

inline constexpr std::size_t kRollupBuckets = 64;

// One group of interactions (route, control, action) within a window: a
// latency histogram whose bucket i ends at 0.1 ms × 1.15^i.
struct RollupEntry {
  TraceName route;
  std::uint64_t route_hash = 0;
  TraceName control;
  std::uint64_t control_hash = 0;
  // A handler name, which lives for the whole program.
  std::string_view action;
  double max = 0;
  std::array<std::uint32_t, kRollupBuckets> buckets{};
  std::uint32_t count = 0;
  std::uint32_t slow = 0;
  std::uint32_t scheduler_wait = 0;
};

using RollupTable = std::unordered_map<std::uint64_t, RollupEntry>;

// The groups of the open window; the window opens at the arrival of the
// first interaction added after a flush.
struct RollupWindow {
  RollupTable table;
  std::optional<TraceInstant> start;
};

// What one flush hands to the exporter.
struct RollupBatch {
  std::vector<RollupEntry> entries;
  TraceInstant start;
  TraceInstant end;
};

std::size_t rollup_bucket(double ms);
// The upper bound of the bucket that holds the rank-th value, never above
// the largest value seen.
double rollup_percentile(const RollupEntry& entry, double q);

void rollup_add(RollupTable& table, const NamedTrace& route, const NamedTrace& control,
                std::string_view action, double input_to_present_ms, bool slow,
                bool scheduler_wait);

// The window's groups once it is 60 whole seconds old (at once when forced),
// leaving the window closed and empty; nothing while it is closed or empty.
std::optional<RollupBatch> flush_rollups(RollupWindow& window, bool force, TraceInstant now);

}  // namespace tarn
