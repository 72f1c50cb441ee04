#include "tarn/runtime/commit/tree_summary.h"

#include "tarn/runtime/commit/id_tables.h"
#include "tarn/runtime/commit/live_playback.h"
#include "tarn/runtime/commit/modal_scope.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/paint_state.h"
#include "tarn/runtime/tree/pointer_styling.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

TreeSummary summarize_tree(const RetainedTree& tree) {
  TreeSummary out;
  out.node_count = tree.nodes.size();
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const RetainedNode& node = tree.nodes[i];
    // Every entry reads one of these records: a node without them, as
    // most leaves are, is in no list.
    if (!node.handlers && !node.semantics && !node.decor && !node.visual && !node.measured_text)
      continue;
    if (takes_pointer_styling(node)) out.pointer_styled.push_back(i);
    if (reports_layout(node)) out.layout_reporters.push_back(i);
    if (reports_scroll(node)) out.scroll_reporters.push_back(i);
    if (scrolls(node)) out.scroll_containers.push_back(i);
    if (holds_edit_field(node)) out.edit_fields.push_back(i);
    if (has_live_bindings(node)) out.live_bound.push_back(i);
    if (has_lazy_paragraphs(node)) out.lazy_texts.push_back(i);
    if (node.visual) {
      out.opacity_groups = out.opacity_groups || (*node.visual)->opacity_group != 0;
      out.cache_layers = out.cache_layers || (*node.visual)->cache_layer != 0;
    }
    const Handlers& slots = node.handler_slots();
    out.layout_observers =
        out.layout_observers || slots.on_drawn_layout_tx || slots.on_visible || slots.live_rect;
  }
  return out;
}

void refresh_tree_summary(const SummaryCx& cx) {
  const std::uint64_t stamp = cx.tree.summary.stamp + 1;
  cx.tree.summary = summarize_tree(cx.tree);
  cx.tree.summary.stamp = stamp;
  // A node still playing its exit stays in the tree and keeps its entries.
  if (!cx.same_ids) {
    const auto& live = cx.tree.node_ids;
    commit::keep_live_ids(cx.paint.content.visible_bands, live);
    cx.motion.presence.erase_if([&](const auto& entry) { return !live.contains(entry.first); });
  }
  // The scope is one byte per node: removing nodes moves every index after
  // them.
  store_modal_scope(cx.modal, modal_scope(cx.tree, cx.motion, cx.paint));
}

}  // namespace tarn
