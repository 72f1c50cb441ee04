#pragma once

// Content slides inside growing lists: content that moves within a row
// against the row's own remaining growth waits in the list's growth state
// until a later slide of the same key takes it along.

#include <cstdint>
#include <span>

namespace tarn {

struct MotionState;
struct RetainedNode;

// Whether a growing list holds the node, below one of its rows.
[[nodiscard]] bool in_growing_list(std::span<const RetainedNode> nodes, std::uint32_t position);

// How much of `amount` node `position` slides now; 0 when the slide waits.
float slide_or_defer(MotionState& motion, std::span<const RetainedNode> nodes,
                     std::uint32_t position, std::uint64_t key, float amount);

}  // namespace tarn
