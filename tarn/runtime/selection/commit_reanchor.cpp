#include "tarn/runtime/selection/commit_reanchor.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tarn/el/virtual_list.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/selection/list_span.h"
#include "tarn/runtime/selection/selection_command.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

std::string_view first_segment(std::string_view path) {
  return path.substr(0, std::min(path.find('/'), path.size()));
}

// The one live selectable that may take over an end: its path is the
// end's but for position segments, and its text holds the `needed` bytes
// the end relies on; none when no node or more than one matches.
std::optional<std::uint32_t> home_of(const SelectableView& view, const SelectionEndpoint& end,
                                     std::uint64_t needed) {
  std::optional<std::uint32_t> found;
  for (std::uint32_t i = 0; i < view.nodes.size(); ++i) {
    const std::string_view path = view.nodes[i].path;
    if (!node_live(view, i) || !is_text_selectable(view.nodes, i)) continue;
    if (first_segment(path) != first_segment(end.path) ||
        !paths_equal_skipping_indexes(path, end.path) ||
        !snapshot_check(end.text, node_text(view.nodes[i]), needed))
      continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

bool repair(const SelectableView& view, SelectionEndpoint& end, std::uint64_t needed) {
  if (end.row) return false;
  const std::optional<std::uint32_t> home = home_of(view, end, needed);
  if (!home || view.nodes[*home].path.view() == end.path) return false;
  end.path = std::string(view.nodes[*home].path.view());
  return true;
}

// An end in a row its list still has: the row is only not built now.
bool kept_by_row(const SelectableView& view, const SelectionEndpoint& end) {
  if (!end.row) return false;
  for (const SelectionList& list : view.lists)
    if (list.path == end.row->list) return list.list->index_of_key(end.row->row).has_value();
  return false;
}

bool lost(const SelectableView& view, const SelectionEndpoint& end) {
  return endpoint_resolve(view, end.path, end.row).none() && !kept_by_row(view, end);
}

const VirtualList* list_named(const SelectableView& view, std::string_view path) {
  for (const SelectionList& list : view.lists)
    if (list.path == path) return list.list;
  return nullptr;
}

using RowIndices = std::map<std::pair<std::string, std::string>, std::uint64_t>;

// The rows the selection runs through now, by (list, key), with their
// indices: the ends' rows and the built rows of the row map.
RowIndices rows_now(const SelectableView& view, const SelectionRange& range, SelectableRef anchor,
                    SelectableRef focus, const SelectionTracking& tracking) {
  RowIndices now;
  const auto add = [&](std::string_view list, const std::string& key) {
    const VirtualList* l = list_named(view, list);
    if (l == nullptr) return;
    if (const std::optional<std::size_t> at = l->index_of_key(key))
      now[{std::string(list), key}] = *at;
  };
  if (range.anchor.row) add(range.anchor.row->list, range.anchor.row->row);
  if (range.focus && range.focus->row) add(range.focus->row->list, range.focus->row->row);
  if (!anchor.none() && !focus.none())
    if (const std::optional<ListSpan> span = selection_list_span(view, anchor, focus))
      for (const auto& [key, fingerprint] : tracking.row_map)
        add(span->list, key);
  return now;
}

// Every row recorded at the last commit that is still there moved by the
// same amount as the other rows of its list.
bool rows_kept_places(const RowIndices& before, const RowIndices& now) {
  std::map<std::string_view, std::int64_t> shift;
  for (const auto& [row, index] : before) {
    const auto found = now.find(row);
    if (found == now.end()) continue;
    const std::int64_t moved =
        static_cast<std::int64_t>(found->second) - static_cast<std::int64_t>(index);
    const auto [at, first] = shift.emplace(row.first, moved);
    if (!first && at->second != moved) return false;
  }
  return true;
}

}  // namespace

bool repair_selection_ends(const SelectableView& view, SelectionStore& store,
                           SelectionTracking& tracking) {
  SelectionRange* range = selection_range(store);
  if (range == nullptr) return false;
  bool moved = false;
  SelectableRef anchor = selection_anchor_ref(view, store);
  if (anchor.none()) {
    moved = repair(view, range->anchor, std::max(range->anchor_offset, range->unit_end));
    anchor = selection_anchor_ref(view, store);
  }
  if (!anchor.none() && range->focus && selection_focus_ref(view, store, anchor).none())
    moved = repair(view, *range->focus, range->focus_offset) || moved;
  if (moved) recompute_selection_extent(view, store, tracking);
  return moved;
}

bool selection_lost_in_commit(const SelectableView& view, const SelectionStore& store,
                              SelectionTracking& tracking) {
  const SelectionRange* range = selection_range(store);
  if (range == nullptr) return false;
  if (lost(view, range->anchor) || (range->focus && lost(view, *range->focus))) return true;
  const SelectableRef anchor = selection_anchor_ref(view, store);
  const SelectableRef focus = anchor.none() ? anchor : selection_focus_ref(view, store, anchor);
  // The text the anchor of a selection across selectables relies on
  // changed under it.
  if (range->focus && anchor.none() && !kept_by_row(view, range->anchor)) return true;
  // Ends of two scopes never resolved together, and have no content to
  // compare.
  if (range->focus && range->fingerprint != 0) {
    if (focus.none()) return true;
    if (selection_fingerprint(view, anchor, focus) != range->fingerprint) return true;
  }
  RowIndices now = rows_now(view, *range, anchor, focus, tracking);
  if (!rows_kept_places(tracking.row_indices, now)) return true;
  tracking.row_indices = std::move(now);
  return false;
}

}  // namespace tarn
