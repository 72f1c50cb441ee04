#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tarn {

struct MotionState;
struct PaintState;
struct RetainedTree;

// Which retained nodes are leaving (1), in arena order, as built for one
// frame and node count; stale answers are never used.
struct ExitCache {
  std::optional<std::vector<std::uint8_t>> leaving;
  std::uint64_t frame = 0;
  // Set when the table was filled without a node leaving.
  bool none = false;
  // The nodes the presence map listed as leaving, sorted, at its count of
  // changes `presence_changes`; none before the first fill.
  std::optional<std::vector<std::uint64_t>> listed;
  std::uint64_t presence_changes = 0;
  // Set when that listing found no node entering either.
  bool all_present = false;

  [[nodiscard]] bool current(std::uint64_t frame_counter, std::size_t node_count) const {
    return leaving && frame == frame_counter && leaving->size() == node_count;
  }
};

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
