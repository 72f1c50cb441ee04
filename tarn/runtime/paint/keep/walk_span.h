#pragma once

// Whether the walk draws a node's subtree where keep looks for it.

#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

struct RetainedNode;

// Keep copies a subtree as the index range [i, subtree_end[i]) and passes
// over as many positions of the walk. While the walk follows a paint
// order, the run it draws as the subtree of `i` (the positions from i's on
// until one whose parent comes before i) can hold other nodes: a child
// that leaves with its exit is stored after the rest of the tree and drawn
// inside its parent. Per node, 1 where that run does not hold the index
// range's nodes alone, 0 where it does; every 1 when the tables are not of
// one tree.
void find_scattered_subtrees(std::span<const std::uint32_t> paint_order,
                             std::span<const RetainedNode> nodes,
                             std::span<const std::uint32_t> subtree_end,
                             std::vector<std::uint8_t>& scattered);

// Whether the marks of `find_scattered_subtrees` hold node `i` scattered;
// a node past them is not.
[[nodiscard]] inline bool scattered(std::span<const std::uint8_t> marks, std::uint32_t i) {
  return i < marks.size() && marks[i] != 0;
}

}  // namespace tarn
