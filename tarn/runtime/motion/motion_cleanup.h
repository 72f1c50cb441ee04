#pragma once

// The per-frame clean-up of motion records whose nodes went: loops whose
// node the scene let go, and the text reveals of nodes gone from the tree,
// of which the most recent few are kept a while for a node that comes back.

#include <cstddef>
#include <vector>

#include "tarn-motion/ids.h"

namespace tarn {

class LoopRegistry;
class NodeIdTable;
class Scene;
struct MotionState;

// How many reveals of nodes gone from the tree are kept.
inline constexpr std::size_t kKeptDetachedReveals = 64;

// Drops every loop whose node the scene no longer knows. Of the reveals
// whose node is gone from the tree (`tree_ids`), the newly gone ones, the
// highest node ids first, then those kept from earlier frames (`detached`)
// stay up to `limit`; the phases of the others go. `detached` becomes the
// list of the kept ones.
void clean_motion_state(LoopRegistry& loops, std::vector<NodeId>& detached, const Scene& scene,
                        const NodeIdTable& tree_ids, std::size_t limit);

}  // namespace tarn

namespace tarn {

// The landed entries of nodes gone from the tree go, and with them the
// registry's entries for nodes no longer landed.
void drop_gone_landings(MotionState& motion, const NodeIdTable& tree_ids);

}  // namespace tarn
