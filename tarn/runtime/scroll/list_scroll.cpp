/*
 * Translates a viewport's scroll offset into a list's own rows and decides from it what the list
 * must do. list_scroll_offset is the shared step: it finds the viewport's state and has the list
 * convert its y. list_needs_rows uses the result to ask whether the window must shift, and
 * changed_list_ranges to find which visible ranges differ from the last ones reported.
 */
#include "tarn/runtime/scroll/list_scroll.h"

#include <algorithm>

#include "tarn/runtime/scroll/scroll_cx.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/scroll/scroll_state_at.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn {

// The list scrolls with its viewport; a list that is its own scroller
// registers no separate viewport path.
const ScrollState* list_scroll_state(const RetainedTree& tree, const ScrollTable& states,
                                     const VirtualList& list, std::string_view path) {
  return scroll_state_at(tree, states,
                         list.viewport_path.empty() ? path : std::string_view(list.viewport_path));
}

ListOffset list_scroll_offset(const RetainedTree& tree, const ScrollTable& states,
                              const VirtualList& list, std::string_view path) {
  const ScrollState* state = list_scroll_state(tree, states, list, path);
  // Without a scroll state the list counts as unscrolled and unpinned.
  if (!state) return {};
  // local_offset returns the offset first, while ListOffset holds pinned first, so the two swap
  // places on return.
  const auto [offset, pinned] =
      list.local_offset(static_cast<float>(state->y), state->follow_mode == FollowMode::FollowsEnd);
  return {pinned, offset};
}

bool list_needs_rows(const ScrollCx& cx, std::string_view path, const VirtualList& list) {
  const std::optional<std::uint64_t> id = cx.tree.path_ids.find(path);
  if (!id) return false;
  std::optional<std::uint32_t> index = node_index_of(cx.tree, *id);
  // A path that no longer leads to a node, or a node on its way out, asks for no rows.
  if (!index || cx.in_exit(*index)) return false;
  const ListOffset at = list_scroll_offset(cx.tree, cx.scroll.states, list, path);
  return list.needs_shift(at.offset, at.pinned);
}

bool any_list_needs_rows(const ScrollCx& cx, const VirtualListTable& lists) {
  return std::ranges::any_of(lists.entries(), [&cx](const auto& entry) {
    return list_needs_rows(cx, entry.first, entry.second.list);
  });
}

std::vector<ListRangeReport> changed_list_ranges(const ScrollCx& cx, VirtualListTable& lists) {
  std::vector<ListRangeReport> changed;
  if (lists.empty()) return changed;
  // Walking the nodes and not the table gives the reports tree order.
  for (std::uint32_t i = 0; i < cx.tree.nodes.size(); ++i) {
    const RetainedNode& node = cx.tree.nodes[i];
    if (!node.handler_slots().on_visible_range || cx.in_exit(i)) continue;
    ListEntry* entry = lists.find_entry(node.path);
    if (!entry) continue;
    const ListOffset at = list_scroll_offset(cx.tree, cx.scroll.states, entry->list, node.path);
    const RowRange range = entry->list.visible_range(at.offset, at.pinned);
    if (entry->reported == range) continue;
    // The range is recorded before a handler hears of it, so a second call without a scroll or row
    // change reports nothing.
    entry->reported = range;
    changed.push_back({std::string(node.path), range});
  }
  return changed;
}

}  // namespace tarn
