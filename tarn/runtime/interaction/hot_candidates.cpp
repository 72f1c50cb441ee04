/*
 * Collects, in index order, the nodes of a half-open range that pass the count test, skipping
 * indices beyond any span.
 */
#include "tarn/runtime/interaction/hot_candidates.h"

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

std::vector<std::uint32_t> hot_candidates(std::span<const RetainedNode> nodes, std::uint32_t begin,
                                          std::uint32_t end, std::span<const std::uint64_t> counts,
                                          std::span<const std::uint64_t> largest) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = begin; i < end && i < nodes.size(); ++i) {
    if (!nodes[i].key || i >= counts.size() || i >= largest.size()) continue;
    const std::uint64_t c = counts[i];
    // For c = 100, a largest of 89 passes (90 > 89), while 95 does not.
    if (c != 0 && static_cast<double>(c) * 0.9 > static_cast<double>(largest[i])) out.push_back(i);
  }
  return out;
}

}  // namespace tarn
