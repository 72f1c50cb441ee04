/*
 * Answers whether a node is playing an exit, its own or an ancestor's, and keeps a per-node table
 * of those answers for a frame. fill_exit_cache reads exits from both the motion scene and the
 * presence map, then lets each node inherit from its parent. node_in_exit reads that table while
 * it is current and otherwise climbs the parents, so the two ways must agree.
 */
#include "tarn/runtime/paint/exit_cache.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

bool presence_exiting(const MotionState& motion, std::uint64_t node_id) {
  const auto found = motion.presence.find(node_id);
  return found != motion.presence.end() && found->second == PresenceState::Exiting;
}

bool node_exits_itself(const MotionState& motion, std::uint64_t node_id) {
  return motion.scene.presence_phase(node_id).phase == PresencePhase::Exiting ||
         presence_exiting(motion, node_id);
}

bool node_in_exit(const RetainedTree& tree, const MotionState& motion, const PaintState& paint,
                  std::uint32_t index) {
  if (index >= tree.nodes.size()) base::fatal("node_in_exit: a node index out of range");
  if (paint.exit_cache.current(paint.frame_counter, tree.nodes.size()))
    return (*paint.exit_cache.leaving)[index] != 0;
  // The climb starts at the node itself, so its own exit counts.
  for (std::optional<std::uint32_t> at = index; at; at = tree.nodes[*at].parent) {
    if (*at >= tree.nodes.size()) base::fatal("node_in_exit: a parent index out of range");
    if (node_exits_itself(motion, tree.nodes[*at].node_id)) return true;
  }
  return false;
}

namespace {

// The nodes the presence map lists as leaving, sorted. One walk over the
// map costs less than a lookup a node, and most frames list none; the
// list found stands until the map is written again.
const std::vector<std::uint64_t>& listed_exits(const MotionState& motion, ExitCache& cache) {
  if (cache.listed && cache.presence_changes == motion.presence.changes()) return *cache.listed;
  if (!cache.listed) cache.listed.emplace();
  std::vector<std::uint64_t>& ids = *cache.listed;
  ids.clear();
  // A state that is neither Present nor Exiting clears this flag without entering the list, so an
  // empty list does not mean that all are present.
  bool all_present = true;
  for (const auto& [id, state] : motion.presence) {
    if (state == PresenceState::Present) continue;
    all_present = false;
    if (state == PresenceState::Exiting) ids.push_back(id);
  }
  // fill_exit_cache looks ids up by binary search, which needs this order.
  std::ranges::sort(ids);
  cache.presence_changes = motion.presence.changes();
  cache.all_present = all_present;
  return ids;
}

}  // namespace

bool presence_all_present(const MotionState& motion, const ExitCache& cache) {
  return cache.listed && cache.presence_changes == motion.presence.changes() && cache.all_present;
}

void fill_exit_cache(const RetainedTree& tree, const MotionState& motion, PaintState& paint) {
  ExitCache& cache = paint.exit_cache;
  const std::vector<std::uint64_t>& listed = listed_exits(motion, cache);
  const bool none = !motion.scene.any_exiting() && listed.empty();
  // A table filled without a node leaving is all 0: it holds as it is.
  if (none && cache.none && cache.leaving && cache.leaving->size() == tree.nodes.size()) {
    // Only the frame stamp moves on; the table is reused untouched.
    cache.frame = paint.frame_counter;
    return;
  }
  // The last frame's table lends its storage: a frame at rest allocates none.
  std::vector<std::uint8_t> leaving;
  if (cache.leaving) leaving = std::move(*cache.leaving);
  // The optional would otherwise still hold the moved-from vector while the loop below can call
  // node_in_exit, which reads the table whenever the cache counts as current.
  cache.leaving.reset();
  leaving.assign(tree.nodes.size(), 0);
  if (none) {
    cache.leaving = std::move(leaving);
    cache.frame = paint.frame_counter;
    cache.none = true;
    return;
  }
  // As `node_exits_itself` answers.
  const auto exits_itself = [&](std::uint64_t id) {
    return motion.scene.presence_phase(id).phase == PresencePhase::Exiting ||
           (!listed.empty() && std::ranges::binary_search(listed, id));
  };
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const std::optional<std::uint32_t> parent = tree.nodes[i].parent;
    bool exits = exits_itself(tree.nodes[i].node_id);
    // A parent at a lower index is already settled, so node 5 under node 2 reads leaving[2]; node
    // 3 under node 7 has to climb the ancestors, as leaving[7] is not yet filled.
    if (!exits && parent)
      exits = *parent < i ? leaving[*parent] != 0 : node_in_exit(tree, motion, paint, *parent);
    leaving[i] = exits ? 1 : 0;
  }
  cache.leaving = std::move(leaving);
  cache.frame = paint.frame_counter;
  cache.none = false;
}

}  // namespace tarn
