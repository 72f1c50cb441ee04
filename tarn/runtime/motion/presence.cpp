/*
 * Walks from a node up its parent links and stops at the first one without a presence record.
 */
#include "tarn/runtime/motion/presence.h"

#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

bool present_with_ancestors(const RetainedTree& tree, const MotionState& motion,
                            std::uint32_t index) {
  // With no records the answer is false without touching the tree.
  if (motion.presence.empty()) return false;
  for (std::optional<std::uint32_t> at = index; at && *at < tree.nodes.size();
       at = tree.nodes[*at].parent) {
    if (!motion.presence.contains(tree.nodes[*at].node_id)) return false;
  }
  return true;
}

}  // namespace tarn
