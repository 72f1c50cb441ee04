#include "tarn/runtime/virtual_list/row_reorder/shifts.h"

#include <algorithm>

namespace tarn {
namespace {

using Followers = std::unordered_map<std::uint64_t, SpringFollower, base::FxIdHash>;

std::unordered_map<std::uint64_t, float, base::FxIdHash> row_tops(
    std::span<const std::uint64_t> order, float gap, const Followers& followers) {
  std::unordered_map<std::uint64_t, float, base::FxIdHash> tops;
  float run = 0.0f;
  bool counted = false;
  for (const std::uint64_t id : order) {
    const auto f = followers.find(id);
    if (f == followers.end()) continue;
    if (counted) run += gap;
    tops.emplace(id, run);
    run += f->second.position;
    counted = true;
  }
  return tops;
}

}  // namespace

void row_reorder_update(std::unordered_map<std::uint64_t, float, base::FxIdHash>& shifts,
                        bool enabled, std::span<const std::uint64_t> previous,
                        std::span<const std::uint64_t> next, float gap,
                        const Followers& followers) {
  shifts.clear();
  if (!enabled || std::ranges::equal(previous, next)) return;
  const auto before = row_tops(previous, gap, followers);
  const auto after = row_tops(next, gap, followers);
  for (const auto& [id, top] : after) {
    const auto old = before.find(id);
    if (old == before.end()) continue;
    const float shift = old->second - top;
    if (shift != 0.0f) shifts.emplace(id, shift);
  }
}

}  // namespace tarn
