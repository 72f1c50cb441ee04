#pragma once

// Reads of the presence records the motion state keeps for live nodes.

#include <cstdint>

namespace tarn {

struct MotionState;
struct RetainedTree;

// Whether the node and every ancestor have a presence record.
[[nodiscard]] bool present_with_ancestors(const RetainedTree& tree, const MotionState& motion,
                                          std::uint32_t index);

}  // namespace tarn
