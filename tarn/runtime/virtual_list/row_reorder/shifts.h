#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>

#include "base/fx_hash.h"
#include "tarn-motion/follower.h"
#include "tarn/runtime/motion/apply_growth_state.h"

namespace tarn {

// Empties `reorder` and, when `enabled` and the rows present in both orders
// changed their relative order, gives each of those rows the shift that
// draws it at its old place: its top among them in `previous` less its top
// in `next`, each top the shown heights (the followers' values; none counts
// 0) and gaps of the common rows above it. Rows new or gone take no part.
void compute_row_reorder(
    RowReorder& reorder, bool enabled, std::span<const std::uint64_t> previous,
    std::span<const std::uint64_t> next, float gap,
    const std::unordered_map<std::uint64_t, SpringFollower, base::FxIdHash>& followers);

}  // namespace tarn
