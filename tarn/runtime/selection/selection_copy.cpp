/*
 * Turns a select-all into one stored range. `select_all_range` picks a target from the anchor when
 * that is a built element, otherwise from the tracked owner and then from the window, and
 * `range_between` spans the target's first to last text. Only `select_all` changes state, by
 * sending the range as a `Replace` command; without a range it leaves the store as it was.
 */
#include "tarn/runtime/selection/selection_copy.h"

#include <string>
#include <utility>
#include <vector>

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

bool is_scope(const RetainedNode& node) {
  return node.selection_root != 0;
}

bool live_text(const SelectableView& view, std::uint32_t i) {
  return node_live(view, i) && is_text_selectable(view.nodes, i);
}

// A selectable's home: its nearest scope, or itself outside scopes.
std::uint32_t home_of(const SelectableView& view, std::uint32_t i) {
  return nearest_scope(view.nodes, i).value_or(i);
}

// Text under a nested scope does not count, since its nearest scope is the nested one. The scan
// may run on past the scope's subtree, where the nearest-scope test rejects the nodes.
bool scope_holds_text_after(const SelectableView& view, std::uint32_t scope) {
  for (auto j = static_cast<std::uint32_t>(scope + 1); j < view.nodes.size(); ++j)
    if (live_text(view, j) && nearest_scope(view.nodes, j) == scope) return true;
  return false;
}

// The home of every live selectable when they all share one.
std::optional<std::uint32_t> window_target(const SelectableView& view) {
  // Stays unset when no node is live text, so a window without text also gives none.
  std::optional<std::uint32_t> home;
  for (std::uint32_t i = 0; i < view.nodes.size(); ++i) {
    if (!live_text(view, i)) continue;
    const std::uint32_t h = home_of(view, i);
    if (home && *home != h) return std::nullopt;
    home = h;
  }
  return home;
}

// The scope or selectable the last selection lay in, while it still holds
// text to select.
std::optional<std::uint32_t> owner_target(const SelectableView& view,
                                          const SelectionTracking& tracking) {
  if (!tracking.owner_key) return std::nullopt;
  for (std::uint32_t i = 0; i < view.nodes.size(); ++i) {
    // The first live node with the owner's path decides. If it has nothing to select the result is
    // none, and the caller goes on to the window.
    if (view.nodes[i].path != *tracking.owner_key || !node_live(view, i)) continue;
    if (is_scope(view.nodes[i])) {
      if (scope_holds_text_after(view, i)) return i;
      return std::nullopt;
    }
    if (is_text_selectable(view.nodes, i)) return i;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

SelectionRange range_between(const SelectableView& view, std::uint32_t first, std::uint32_t last) {
  const RetainedNode& a = view.nodes[first];
  SelectionRange range;
  range.anchor = SelectionEndpoint{std::string(a.path), std::string(node_text(a)), {}};
  if (first == last) {
    // A single selectable is stored without a focus endpoint, so both offsets count in the
    // anchor's text: for "hello" the focus offset and the unit end are 5.
    range.focus_offset = range.unit_end = node_text(a).size();
  } else {
    const RetainedNode& b = view.nodes[last];
    range.focus = SelectionEndpoint{std::string(b.path), std::string(node_text(b)), {}};
    range.focus_offset = node_text(b).size();
  }
  return range;
}

std::optional<SelectionRange> select_all_range(const SelectableView& view,
                                               const SelectionStore& store,
                                               const SelectionTracking& tracking) {
  const SelectableRef anchor = selection_anchor_ref(view, store);
  std::optional<std::uint32_t> target;
  if (anchor.kind == SelectableRef::Kind::Element) {
    target = home_of(view, static_cast<std::uint32_t>(anchor.index));
  } else {
    target = owner_target(view, tracking);
    if (!target) target = window_target(view);
  }
  if (!target) return std::nullopt;
  if (!is_scope(view.nodes[*target])) return range_between(view, *target, *target);
  std::optional<std::uint32_t> first;
  std::uint32_t last = 0;
  // One walk over the target's subtree. Per node, whether the nodes below
  // it have the target as their nearest scope, from its parent's: parents
  // come first in tree order.
  std::vector<char> scoped_below{1};
  // Entry k of `scoped_below` belongs to node `*target + k`, so each visited node must push its
  // entry before the `continue`. With target 4, a nested scope at 6 pushes 0 and its child 7 is
  // passed over; a parent below 4 means the subtree has ended.
  for (auto j = static_cast<std::uint32_t>(*target + 1); j < view.nodes.size(); ++j) {
    const std::optional<std::uint32_t> parent = view.nodes[j].parent;
    if (!parent || *parent < *target) break;
    const bool scoped = scoped_below[*parent - *target] != 0;
    scoped_below.push_back(scoped && !is_scope(view.nodes[j]) ? 1 : 0);
    if (!scoped || !live_text(view, j)) continue;
    if (!first) first = j;
    last = j;
  }
  if (!first) return std::nullopt;
  return range_between(view, *first, last);
}

bool select_all(const SelectableView& view, SelectionStore& store, SelectionTracking& tracking) {
  std::optional<SelectionRange> range = select_all_range(view, store, tracking);
  if (!range) return false;
  selection_command(view, store, tracking, selection_command_kind::Replace{std::move(*range)});
  return true;
}

}  // namespace tarn
