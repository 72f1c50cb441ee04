#include "tarn/runtime/paint/exit_cache.h"

#include <utility>

#include "base/fatal.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

bool Runtime::node_exits_itself(std::uint64_t node_id) const {
  if (motion.scene.presence_phase(node_id).phase == PresencePhase::Exiting) return true;
  const auto found = motion.presence.find(node_id);
  return found != motion.presence.end() && found->second == PresenceState::Exiting;
}

bool Runtime::node_in_exit(std::uint32_t index) const {
  if (index >= tree.nodes.size()) base::fatal("node_in_exit: a node index out of range");
  if (paint.exit_cache.current(paint.frame_counter, tree.nodes.size()))
    return (*paint.exit_cache.leaving)[index] != 0;
  for (std::optional<std::uint32_t> at = index; at; at = tree.nodes[*at].parent) {
    if (*at >= tree.nodes.size()) base::fatal("node_in_exit: a parent index out of range");
    if (node_exits_itself(tree.nodes[*at].node_id)) return true;
  }
  return false;
}

void fill_exit_cache(Runtime& rt) {
  rt.paint.exit_cache.leaving.reset();
  std::vector<std::uint8_t> leaving(rt.tree.nodes.size(), 0);
  for (std::uint32_t i = 0; i < rt.tree.nodes.size(); ++i) {
    const std::optional<std::uint32_t> parent = rt.tree.nodes[i].parent;
    bool exits = rt.node_exits_itself(rt.tree.nodes[i].node_id);
    if (!exits && parent) exits = *parent < i ? leaving[*parent] != 0 : rt.node_in_exit(*parent);
    leaving[i] = exits ? 1 : 0;
  }
  rt.paint.exit_cache.leaving = std::move(leaving);
  rt.paint.exit_cache.frame = rt.paint.frame_counter;
}

}  // namespace tarn
