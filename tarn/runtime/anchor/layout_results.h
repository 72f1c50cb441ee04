#pragma once

// Reading a finished layout back into the node list, and the rectangles
// the anchored placement works from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

struct RetainedNode;
class LayoutStore;

// Copies every node's position, size and insets from its layout node
// (left and right insets swapped under right-to-left) and its rectangle in
// window points.
void apply_layout_results(std::span<RetainedNode> nodes, const LayoutStore& store);

// The node's rectangle in window points: left, top, right, bottom.
[[nodiscard]] std::array<float, 4> node_visual_rect(std::span<const RetainedNode> nodes,
                                                    std::size_t index);

// The product of the scale transforms along the node's ancestors.
[[nodiscard]] float anchor_chain_scale(std::span<const RetainedNode> nodes, std::size_t index);

}  // namespace tarn
