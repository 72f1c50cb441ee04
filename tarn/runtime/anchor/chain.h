#pragma once

// The scale an anchored element takes over from the chain of elements its
// anchor sits in, and points mapped through that chain's scales.

#include <cstddef>
#include <span>

#include "tarn/runtime/anchor/placement.h"

namespace tarn {

struct RetainedNode;
class Scene;
class ScrollTable;

// The product of the scales from the anchor target up to the root, or to
// the first anchored element whose own chain then multiplies in. 1 for an
// element that is not anchored, keeps its size, scales itself or has no
// target. Callers treat results at or below 0.001 as 0.001.
[[nodiscard]] float anchor_chain_scale(std::span<const RetainedNode> nodes, std::size_t index);

// The same with animated scales read from the scene where it has them.
[[nodiscard]] float anchor_chain_scale_live(std::span<const RetainedNode> nodes, std::size_t index,
                                            const Scene& scene);

// Maps a rectangle in the node's layout points through the scales of its
// ancestors, each about its own origin (its centre; an anchored ancestor's
// top-left corner, where the mapping starts again).
[[nodiscard]] Corners anchor_chain_transform(std::span<const RetainedNode> nodes,
                                             const ScrollTable* scrolls, std::size_t index,
                                             const Corners& rect, float window_width,
                                             float window_height);

}  // namespace tarn
