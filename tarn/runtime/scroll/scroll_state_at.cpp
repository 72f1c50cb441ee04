/*
 * Turns a path into a node id through the tree's path index and that id into a scroll state; null
 * when either step finds nothing.
 */
#include "tarn/runtime/scroll/scroll_state_at.h"

#include <string>

#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

const ScrollState* scroll_state_at(const RetainedTree& tree, const ScrollTable& states,
                                   std::string_view path) {
  if (tree.path_ids.empty() || states.empty()) return nullptr;
  const std::optional<std::uint64_t> id = tree.path_ids.find(path);
  return id ? states.find(*id) : nullptr;
}

}  // namespace tarn
