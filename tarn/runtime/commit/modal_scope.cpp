/*
 * Works out which nodes stay reachable while a modal is open, as one byte per node. `modal_scope`
 * picks the root, marks a first set by index, then lets further nodes join through their parent or
 * anchor until nothing changes. `store_modal_scope` puts the result where the focus step reads it.
 * The mask goes by node index, so it holds only for the tree it was made from.
 */
#include "tarn/runtime/commit/modal_scope.h"

#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The node itself is tested too, not just its ancestors; one without a presence entry rules the
// whole chain out.
bool present_chain(const RetainedTree& tree, const MotionState& motion, std::uint32_t index) {
  for (std::optional<std::uint32_t> at = index; at; at = tree.nodes[*at].parent)
    if (!motion.presence.contains(tree.nodes[*at].node_id)) return false;
  return true;
}

// The caption bar of the window frame stays usable under a modal.
bool caption_bar(const RetainedTree& tree, std::uint32_t index) {
  const RetainedNode& node = tree.nodes[index];
  return node.key == "tarn-caption" && node.parent && tree.nodes[*node.parent].key == "tarn-frame";
}

bool anchor_inside(const RetainedTree& tree, const std::vector<std::uint8_t>& mask,
                   std::string_view key) {
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i)
    if (mask[i] == 1 && tree.nodes[i].key == key) return true;
  return false;
}

// A node follows its parent in, or, anchored, the element it is anchored
// to; an anchored node whose anchor stays out still follows its parent.
bool joins(const RetainedTree& tree, const std::vector<std::uint8_t>& mask, std::uint32_t index) {
  const RetainedNode& node = tree.nodes[index];
  const bool parent_inside = node.parent && mask[*node.parent] == 1;
  const AnchorSpec* anchor = node.anchor();
  if (anchor == nullptr) return parent_inside;
  return anchor_inside(tree, mask, anchor->key) || parent_inside;
}

std::optional<std::uint32_t> modal_node(const RetainedTree& tree, const MotionState& motion,
                                        const PaintState& paint) {
  for (std::uint32_t i = static_cast<std::uint32_t>(tree.nodes.size()); i-- > 0;) {
    if (!declares_modal(tree.nodes[i]) || node_in_exit(tree, motion, paint, i)) continue;
    if (present_chain(tree, motion, i)) return i;
  }
  return std::nullopt;
}

}  // namespace

bool declares_modal(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->behaviour &&
         (*(*node.semantics)->behaviour)->modal != 0;
}

std::optional<ModalScope> modal_scope(const RetainedTree& tree, const MotionState& motion,
                                      const PaintState& paint) {
  const std::optional<std::uint32_t> root = modal_node(tree, motion, paint);
  if (!root) return std::nullopt;
  ModalScope scope{std::vector<std::uint8_t>(tree.nodes.size(), 0), *root};
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i)
    scope.mask[i] = i >= *root || caption_bar(tree, i) ? 1 : 0;
  // Repeated because a node may be anchored to one later in the list. With root 5, node 3 anchored
  // to node 6 and node 1 to node 3, the first pass adds 3, the second adds 1 and the third adds
  // nothing. Bytes only go from 0 to 1, so the loop ends.
  for (bool added = true; added;) {
    added = false;
    for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
      if (scope.mask[i] == 1 || node_in_exit(tree, motion, paint, i)) continue;
      if (!joins(tree, scope.mask, i)) continue;
      scope.mask[i] = 1;
      added = true;
    }
  }
  return scope;
}

void store_modal_scope(ModalRecord& modal, std::optional<ModalScope> scope) {
  // Mask and trap root are set and cleared together, so neither outlives the other.
  if (!scope) {
    modal.mask.reset();
    modal.trap_root.reset();
    return;
  }
  modal.mask = std::move(scope->mask);
  modal.trap_root = scope->root;
}

}  // namespace tarn
