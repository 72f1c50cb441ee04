/*
 * Turns the loops' fractional offsets into element offsets in the scene, skipping loops that give
 * no offset or whose node is not in the tree.
 */
#include "tarn/runtime/motion/loop_offsets.h"

#include <optional>

#include "tarn-motion/looping.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

void apply_loop_offsets(const LoopRegistry& loops, const RetainedTree& tree, Scene& scene,
                        bool still) {
  if (tree.nodes.empty()) return;
  for (const auto& [id, loop] : loops.loops) {
    const std::optional<Vec2> pair = loop.offset(scene.store().owner_time(id), still);
    if (!pair) continue;
    const std::optional<std::uint32_t> at = tree.node_ids.find(id);
    if (!at) continue;
    const Point size = tree.nodes[*at].size;
    // A fraction of 0.1 on an element 200 wide moves it by 20.
    const float x = pair->x * size.x;
    const float y = pair->y * size.y;
    const std::optional<std::array<float, 2>> now = scene.value(id, prop::kOffset);
    // Compares exactly, so an unchanged offset causes no write to the scene.
    if (now && (*now)[0] == x && (*now)[1] == y) continue;
    scene.set_vec2(id, prop::kOffset, ValueKind::Geometry, x, y);
  }
}

}  // namespace tarn
