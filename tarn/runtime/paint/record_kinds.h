#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

struct Instance;

// One byte per drawing record, from its kind float: 0 for either zero,
// n for exactly n.0 with n from 1 to 13, 14 for anything else (fractions,
// larger values, negatives, NaN).
[[nodiscard]] std::vector<std::uint8_t> classify_record_values(std::span<const Instance> records);

}  // namespace tarn
