/*
 * Prunes motion records by two different tests: loops go by what the scene still holds, reveals
 * and landings by what the tree contains.
 */
#include "tarn/runtime/motion/motion_cleanup.h"

#include <algorithm>
#include <cstdint>

#include "tarn-motion/looping.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/tree/node_id_table.h"

namespace tarn {

void clean_motion_state(LoopRegistry& loops, std::vector<NodeId>& detached, const Scene& scene,
                        const NodeIdTable& tree_ids, std::size_t limit) {
  std::erase_if(loops.loops,
                [&](const auto& entry) { return scene.slot_of(entry.first) == kNone; });
  if (loops.reveals.empty()) {
    detached.clear();
    return;
  }
  const auto gone = [&](NodeId id) { return !tree_ids.contains(id); };
  // Forgets ids whose reveal has gone or whose node is back in the tree.
  std::erase_if(detached, [&](NodeId id) { return !loops.reveals.contains(id) || !gone(id); });
  std::vector<NodeId> kept;
  for (const auto& [id, phase] : loops.reveals)
    if (gone(id) && std::ranges::find(detached, id) == detached.end()) kept.push_back(id);
  // Ids compare as signed, as the scene hands them out.
  std::ranges::sort(kept, [](NodeId a, NodeId b) {
    // As signed values, ids with the top bit set sort last.
    return static_cast<std::int64_t>(a) > static_cast<std::int64_t>(b);
  });
  // Newly gone ids go ahead, so the longest kept fall past the limit: 3 new and 63 old with a
  // limit of 64 lose the last two.
  kept.insert(kept.end(), detached.begin(), detached.end());
  // Erases by id, so it must run before the list is cut.
  for (std::size_t i = limit; i < kept.size(); ++i)
    loops.reveals.erase(kept[i]);
  if (kept.size() > limit) kept.resize(limit);
  detached = std::move(kept);
}

void drop_gone_landings(MotionState& motion, const NodeIdTable& tree_ids) {
  if (motion.landed.empty() && motion.flights.entries.empty()) return;
  std::erase_if(motion.landed, [&](const LandedEntry& e) { return !tree_ids.contains(e.node); });
  std::vector<NodeId> live;
  live.reserve(motion.landed.size());
  for (const LandedEntry& e : motion.landed)
    live.push_back(e.node);
  // The command only views `live`, which outlives the call.
  motion_flight_start(motion.flights, flight_command::Retain{live});
}

}  // namespace tarn
