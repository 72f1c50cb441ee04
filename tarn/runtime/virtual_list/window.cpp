/*
 * Decides, from the scroll state, when virtual lists must build other rows and which visible
 * ranges their handlers should hear. Both start by turning the scroll position of a list's
 * viewport into an offset within the list. The range report then compares the result with the one
 * kept in the list's entry and queues an input event on a difference.
 */
#include <algorithm>

#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/scroll_state_at.h"
#include "tarn/runtime/virtual_list/list_scroll.h"

namespace tarn {

const ScrollState* Runtime::scroll_state_at(std::string_view path) const {
  return tarn::scroll_state_at(tree, scroll.states, path);
}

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
  // Without a scroll state the list counts as being at the default offset.
  if (!state) return {};
  // `local_offset` gives the offset first, while `ListOffset` takes the pinned flag first.
  const auto [offset, pinned] = list.local_offset(static_cast<float>(state->y),
                                                  state->follow_mode == ScrollState::kFollowsEnd);
  return {pinned, offset};
}

const ScrollState* Runtime::list_scroll_state(const VirtualList& list,
                                              std::string_view path) const {
  return tarn::list_scroll_state(tree, scroll.states, list, path);
}

Runtime::ListOffset Runtime::list_scroll_offset(const VirtualList& list,
                                                std::string_view path) const {
  const tarn::ListOffset at = tarn::list_scroll_offset(tree, scroll.states, list, path);
  return {at.pinned, at.offset};
}

bool Runtime::list_needs_rows(std::string_view path, const VirtualList& list) const {
  auto id = tree.path_ids.find(std::string(path));
  // A list whose path has no node in the tree, or whose node is in its exit, asks for no rows,
  // wherever it is scrolled.
  if (id == tree.path_ids.end()) return false;
  std::optional<std::uint32_t> index = node_index_of(tree, id->second);
  if (!index || node_in_exit(tree, motion, paint, *index)) return false;
  const ListOffset at = list_scroll_offset(list, path);
  return list.needs_shift(at.offset, at.pinned);
}

bool Runtime::any_list_needs_rows() const {
  return std::ranges::any_of(lists.entries(), [this](const auto& entry) {
    return list_needs_rows(entry.first, entry.second.list);
  });
}

bool Runtime::report_list_ranges() {
  if (lists.empty()) return false;
  bool queued = false;
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const RetainedNode& node = tree.nodes[i];
    if (!node.handler_slots().on_visible_range || node_in_exit(tree, motion, paint, i)) continue;
    ListEntry* entry = lists.find_entry(node.path);
    if (!entry) continue;
    const ListOffset at = list_scroll_offset(entry->list, node.path);
    const RowRange range = entry->list.visible_range(at.offset, at.pinned);
    // `reported` starts empty and so differs from any range: the first one is queued even if it
    // holds no rows.
    if (entry->reported == range) continue;
    // Noted when queued, not when handled, so a second call before the queue is drained does not
    // queue the same range again.
    entry->reported = range;
    // A range still waiting for this path is out of date; dropping it leaves one event per list,
    // with the newest rows.
    std::erase_if(input.input_queue, [&](const QueuedInput& q) {
      const auto* old = std::get_if<input::VisibleRange>(&q.event);
      return old && old->path == node.path;
    });
    queue_input_event(input.input_queue, input::VisibleRange{node.path, range.first, range.end});
    queued = true;
  }
  return queued;
}

}  // namespace tarn
