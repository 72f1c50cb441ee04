#include "tarn/runtime/selection/selection_copy.h"

#include <string_view>
#include <vector>

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

std::string selection_text(const SelectionStore& store, std::span<const RetainedNode> nodes) {
  std::string text;
  bool first = true;
  for (const NodeTextRange& r : selection_ranges(store, nodes)) {
    const RetainedNode& node = nodes[r.node];
    if (!node.text) continue;
    const std::string_view whole = (*node.text)->text;
    if (r.start >= whole.size()) continue;
    if (!first) text += '\n';
    first = false;
    text += whole.substr(r.start, r.end - r.start);
  }
  return text;
}

bool select_all(SelectionStore& /*store*/, std::span<const RetainedNode> /*nodes*/) {
  return false;
}

}  // namespace tarn
