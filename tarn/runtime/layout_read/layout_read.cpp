/*
 * Answers reads of an element's rectangle by key path. A read first loses its window prefix, then
 * looks for a node with that key path, and only when none matches tries the named spans inside the
 * retained nodes. The key index is a shortcut for the node lookup: without one the list is
 * scanned. An index serves the retained nodes only while its stamp matches the tree and
 * generation.
 */
#include "tarn/runtime/layout_read/layout_read.h"

#include <algorithm>
#include <utility>

#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/tree/key_index.h"
#include "tarn/runtime/tree/named_spans.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

std::optional<std::uint32_t> find_read_node(const ReadNodes& at, std::string_view key_path) {
  if (at.index) return at.index->find(at.nodes, key_path);
  return key_index_first_match(at.nodes, key_path);
}

// The box around the spans the key path names, in the first node holding
// one; spans are known only of the retained nodes.
LayoutAnswer answer_span_read(const LayoutReadCx& cx, const ReadNodes& at, std::string_view key,
                              bool window) {
  if (at.nodes.data() != cx.tree.nodes.data()) return std::nullopt;
  const std::optional<NamedSpanBox> span =
      named_span_box(cx.tree, cx.metrics.scale_factor, cx.generation, key, std::nullopt);
  if (!span) return std::nullopt;
  const Rect r = node_rect_in(cx.states, cx.metrics, at.nodes, span->node, window);
  const RetainedNode& holder = at.nodes[span->node];
  const auto [x0, y0, x1, y1] = span->box;
  // The span's box is in laid coordinates, so it moves by as much as its holder did: a holder laid
  // at y 100 and now at y 60 takes a span from y 120 to y 80, its size unchanged.
  return Rect{x0 - holder.laid_rect[0] + r.x, y0 - holder.laid_rect[1] + r.y, x1 - x0, y1 - y0};
}

}  // namespace

LayoutAnswer answer_layout_read_in(const LayoutReadCx& cx, const ReadNodes& at,
                                   std::string_view key) {
  if (key == kSelectionReadKey) return std::nullopt;
  const bool window = key.starts_with(kWindowReadPrefix);
  if (window) key.remove_prefix(kWindowReadPrefix.size());
  if (const std::optional<std::uint32_t> node = find_read_node(at, key))
    return node_rect_in(cx.states, cx.metrics, at.nodes, *node, window);
  return answer_span_read(cx, at, key, window);
}

LayoutAnswer answer_layout_read(const LayoutReadCx& cx, std::string_view key) {
  const bool indexed = cx.tree.key_path_index.valid_for(node_list_stamp(cx.tree, cx.generation));
  return answer_layout_read_in(
      cx, ReadNodes{cx.tree.nodes, indexed ? &cx.tree.key_path_index : nullptr}, key);
}

const KeyPathIndex* choose_read_index(const LayoutReadCx& cx, KeyPathIndex& index,
                                      const ReadTree* tree, std::size_t reads,
                                      KeyPathIndex& fresh) {
  if (tree) {
    if (reads < 9) return nullptr;
    fresh.build(tree->nodes);
    return &fresh;
  }
  const NodeListStamp stamp = node_list_stamp(cx.tree, cx.generation);
  // With eight reads or fewer, the first call for a stamp scans and the second builds.
  if (!index.valid_for(stamp) && (reads > 8 || index.seen(stamp))) {
    index.build(cx.tree.nodes);
    index.mark_built(stamp);
  }
  // Marked after the test above, so that this call does not count as the earlier sighting.
  index.mark_seen(stamp);
  return index.valid_for(stamp) ? &index : nullptr;
}

}  // namespace tarn
