#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>

#include "base/fx_hash.h"
#include "tarn-motion/follower.h"

namespace tarn {

// Clears a growth list's reorder shifts and, when `enabled` and the orders
// differ, gives every row that moved the shift that draws it at its old
// place: its top in `previous` less its top in `next`, each top the shown
// heights (the followers' values) and gaps of the rows above it. Rows
// without a follower count no height.
void row_reorder_update(
    std::unordered_map<std::uint64_t, float, base::FxIdHash>& shifts, bool enabled,
    std::span<const std::uint64_t> previous, std::span<const std::uint64_t> next, float gap,
    const std::unordered_map<std::uint64_t, SpringFollower, base::FxIdHash>& followers);

}  // namespace tarn
