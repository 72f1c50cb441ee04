#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

struct RetainedNode;

// Keyed nodes of the range with a count c, whose largest keyed descendant
// count s stays below 90 % of it (c × 0.9 > s).
[[nodiscard]] std::vector<std::uint32_t> hot_candidates(std::span<const RetainedNode> nodes,
                                                        std::uint32_t begin, std::uint32_t end,
                                                        std::span<const std::uint64_t> counts,
                                                        std::span<const std::uint64_t> largest);

}  // namespace tarn
