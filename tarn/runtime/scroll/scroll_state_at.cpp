#include "tarn/runtime/scroll/scroll_state_at.h"

#include <string>

#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

const ScrollState* scroll_state_at(const RetainedTree& tree, const ScrollTable& states,
                                   std::string_view path) {
  if (tree.path_ids.empty() || states.empty()) return nullptr;
  const auto it = tree.path_ids.find(std::string(path));
  return it == tree.path_ids.end() ? nullptr : states.find(it->second);
}

}  // namespace tarn
