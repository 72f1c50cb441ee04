/*
 * Works out which nodes text selection may use and ties each registered virtual list to its live
 * element. The live bytes are filled first, because the list lookup and the final view both read
 * them.
 */
#include "tarn/runtime/paint/selection_view.h"

#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/motion/presence.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn {
namespace {

// The registered lists in the registry's order, each with its live
// element.
std::vector<SelectionList> selection_lists(std::span<const RetainedNode> nodes,
                                           std::span<const std::uint8_t> live,
                                           const VirtualListTable& lists) {
  std::vector<SelectionList> out;
  out.reserve(lists.size());
  // The records point into the table's entries, so they are valid only while those entries stay in
  // place.
  for (const auto& [path, entry] : lists.entries())
    out.push_back({path, &entry.list, &entry.row_selectables, std::nullopt});
  if (out.empty()) return out;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    // The lookup by path spares most nodes the scan over the lists; the first live node with a
    // list's path is kept.
    if (live[i] == 0 || !lists.entries().contains(nodes[i].path.view())) continue;
    for (SelectionList& list : out)
      if (!list.node && list.path == nodes[i].path.view()) list.node = i;
  }
  return out;
}

}  // namespace

SelectionNodes selection_nodes(const HitCx& cx) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  SelectionNodes out;
  out.live.resize(nodes.size());
  const std::optional<std::vector<std::uint8_t>>& mask = cx.modal.mask;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    // Without a mask nothing is masked, but a node past the end of an existing mask counts as
    // masked.
    const bool masked = mask && (i >= mask->size() || (*mask)[i] == 0);
    out.live[i] = !masked && !node_in_exit(cx.tree, cx.motion, cx.paint, i) &&
                  present_with_ancestors(cx.tree, cx.motion, i);
  }
  if (cx.lists != nullptr) out.lists = selection_lists(nodes, out.live, *cx.lists);
  // Built last, since the view borrows the vectors and resizing them afterwards could leave it
  // dangling.
  out.view = SelectableView{nodes, out.live, out.lists};
  return out;
}

}  // namespace tarn
