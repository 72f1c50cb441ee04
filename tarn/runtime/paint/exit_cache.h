#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tarn/runtime/paint/records/exit_cache.h"

namespace tarn {

struct MotionState;
struct PaintState;
struct RetainedTree;

// Whether the presence map has the node leaving.
[[nodiscard]] bool presence_exiting(const MotionState& motion, std::uint64_t node_id);

// Whether the node itself is exiting, in the scene or the presence map.
[[nodiscard]] bool node_exits_itself(const MotionState& motion, std::uint64_t node_id);

// Whether the node or one of its ancestors plays its exit; the exit
// cache answers while it is current.
[[nodiscard]] bool node_in_exit(const RetainedTree& tree, const MotionState& motion,
                                const PaintState& paint, std::uint32_t index);

// Whether the presence map holds no node entering or leaving, as the exit
// cache's listing found at the map's present count of changes; false when
// it has not listed the map since it was written.
[[nodiscard]] bool presence_all_present(const MotionState& motion, const ExitCache& cache);

// Fills the exit cache for the paint's frame counter, with the answers
// `node_in_exit` gives by walking the ancestors.
void fill_exit_cache(const RetainedTree& tree, const MotionState& motion, PaintState& paint);

}  // namespace tarn
