#include "tarn/runtime/paint/selection_view.h"

#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/motion/presence.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

SelectionNodes selection_nodes(const HitCx& cx) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  SelectionNodes out;
  out.live.resize(nodes.size());
  const std::optional<std::vector<std::uint8_t>>& mask = cx.modal.mask;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const bool masked = mask && (i >= mask->size() || (*mask)[i] == 0);
    out.live[i] = !masked && !node_in_exit(cx.tree, cx.motion, cx.paint, i) &&
                  present_with_ancestors(cx.tree, cx.motion, i);
  }
  out.view = SelectableView{nodes, out.live};
  return out;
}

}  // namespace tarn
