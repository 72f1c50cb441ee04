#include "tarn/runtime/commit/relayout.h"

#include <utility>

#include "base/fatal.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/relayout_root.h"
#include "tarn/runtime/runtime.h"

namespace tarn::commit {
namespace {

void queue_dirty(LayoutStore& store, std::uint32_t slot) {
  LayoutNode& n = store.node(slot);
  if (!n.dirty()) {
    n.children_word |= LayoutNode::kDirty;
    store.dirty.push_back(slot);
  }
  clear_node_cache(n);
}

void size_root(LayoutStore& store, std::uint32_t slot, const Runtime& rt) {
  LayoutNode& root = store.node(slot);
  root.style.set_width(Dimension::points(rt.logical_width));
  root.style.set_height(rt.follow_size != 0 ? Dimension::automatic()
                                            : Dimension::points(rt.logical_height));
  queue_dirty(store, slot);
}

// A secure text is never cached, so its node and every ancestor with a
// cache lay out again.
void invalidate_secure_texts(LayoutStore& store, const std::vector<RetainedNode>& nodes) {
  for (const RetainedNode& node : nodes) {
    if (!node.text || (*node.text)->secure == 0) continue;
    clear_node_cache(store.node(node.layout_index));
    for (std::optional<std::uint32_t> at = node.parent; at; at = nodes[*at].parent) {
      if (*at >= nodes.size()) base::fatal("relayout: parent out of range");
      LayoutNode& up = store.node(nodes[*at].layout_index);
      if (node_cache_empty(up)) break;
      clear_node_cache(up);
    }
  }
}

}  // namespace

RelayoutAnswer relayout(Runtime& rt, CommitOutput& out) {
  if (rt.nodes.empty()) return RelayoutAnswer::NotApplicable;
  LayoutStore store = std::exchange(rt.layout, LayoutStore{});
  std::vector<RetainedNode> nodes = rt.nodes;
  const std::uint32_t root = nodes.front().layout_index;
  size_root(store, root, rt);
  invalidate_secure_texts(store, nodes);
  relayout_root({rt.logical_width, rt.logical_height, rt.scale_factor, rt.follow_size != 0},
                *rt.text, store, root, nodes);
  out.nodes = std::move(nodes);
  out.store = std::move(store);
  out.root_slot = root;
  out.passes = 0;
  return RelayoutAnswer::Relaid;
}

}  // namespace tarn::commit
