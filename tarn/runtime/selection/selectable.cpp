/*
 * Turns the stored ends of a selection into references for the current frame and answers order,
 * text and scope questions about them. endpoint_resolve finds an end as a live node or as a
 * collected selectable of an unbuilt row; selection_anchor_ref and selection_focus_ref then drop
 * it if the text it relies on has changed. The anchor is resolved first, since the focus is
 * checked against its place and scope. Nothing here writes to the view or the store, so each call
 * resolves afresh.
 */
#include "tarn/runtime/selection/selectable.h"

#include <algorithm>

#include "base/utf8.h"
#include "tarn/el/virtual_list.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

const SelectionRange* range_of(const SelectionStore& store) {
  return selection_range(store);
}

bool text_boundary(std::string_view text, std::uint64_t at) {
  return at <= text.size() && base::is_utf8_boundary(text, at);
}

SelectableRef element_ref(std::uint64_t index) {
  return SelectableRef{SelectableRef::Kind::Element, index, 0};
}

SelectableRef row_ref(std::uint64_t list, std::uint64_t item) {
  return SelectableRef{SelectableRef::Kind::Row, list, item};
}

const SelectionList* list_named(const SelectableView& view, std::string_view path,
                                std::uint64_t* ordinal) {
  for (std::uint64_t i = 0; i < view.lists.size(); ++i) {
    if (view.lists[i].path != path) continue;
    if (ordinal != nullptr) *ordinal = i;
    return &view.lists[i];
  }
  return nullptr;
}

bool row_built(const VirtualList& list, std::uint64_t row) {
  return row >= list.window_start && row < list.window_end;
}

// The row's current index by its key, else the one it had when collected.
std::uint64_t current_row_index(const SelectableView& view, const RowSelectable& item) {
  const SelectionList* list = list_named(view, item.list, nullptr);
  if (list == nullptr) return item.row_index;
  // The key follows the row when others are inserted or removed above it: collected at index 4, it
  // sorts as 5 once a row is inserted before it. An unknown key falls back to the collected index.
  return list->list->index_of_key(item.row).value_or(item.row_index);
}

std::optional<std::uint32_t> live_text_selectable(const SelectableView& view,
                                                  std::string_view path) {
  const std::optional<std::uint32_t> found = selectable_by_key(view, path);
  if (found && is_text_selectable(view.nodes, *found)) return found;
  return std::nullopt;
}

// The end as the row ref places it: the built row's selectable, or the
// collected one of a row that is not built.
std::optional<SelectableRef> resolve_in_row(const SelectableView& view, const SelectionRowRef& r) {
  std::uint64_t ordinal = 0;
  const SelectionList* list = list_named(view, r.list, &ordinal);
  if (list == nullptr || !list_scope_live(view, r.list)) return std::nullopt;
  const std::optional<std::size_t> row = list->list->index_of_key(r.row);
  if (!row) return std::nullopt;
  // A row kept built outside the window, as the rows of the ends are, is
  // read from the tree too.
  std::string path = std::string(r.list) + "/" + r.row;
  // List "a", row "b" and part "c" give "a/b/c"; an empty part leaves "a/b", the row element
  // itself.
  if (!r.part.empty()) path += "/" + r.part;
  if (const std::optional<std::uint32_t> at = live_text_selectable(view, path))
    return element_ref(*at);
  // For a row inside the window the tree decides: if it holds no live selectable there, the
  // collected copy does not stand in for it.
  if (row_built(*list->list, *row)) return std::nullopt;
  const std::vector<RowSelectable>& rows = *list->rows;
  for (std::uint64_t i = 0; i < rows.size(); ++i)
    if (rows[i].row == r.row && rows[i].part == r.part) return row_ref(ordinal, i);
  return std::nullopt;
}

// A collected selectable of a row outside its list's built window with the
// path.
SelectableRef unbuilt_row_selectable(const SelectableView& view, std::string_view path) {
  for (std::uint64_t l = 0; l < view.lists.size(); ++l) {
    const SelectionList& list = view.lists[l];
    if (!list_scope_live(view, list.path)) continue;
    const std::vector<RowSelectable>& rows = *list.rows;
    for (std::uint64_t i = 0; i < rows.size(); ++i) {
      if (rows[i].path != path) continue;
      // The row may have been removed or built since it was collected; in both cases its entry is
      // passed over and the search goes on.
      const std::optional<std::size_t> row = list.list->index_of_key(rows[i].row);
      if (row && !row_built(*list.list, *row)) return row_ref(l, i);
    }
  }
  return {};
}

// Where an element lies in a registered list: the list's node and the
// index of the row on the way up; none outside lists.
struct ListPlace {
  std::uint32_t list = 0;
  std::uint64_t row = 0;
};

std::optional<ListPlace> list_place(const SelectableView& view, std::uint32_t index) {
  if (view.lists.empty()) return std::nullopt;
  // This trails the walk by one step, so when the walk reaches a registered list it holds the
  // list's child on the way up, whose key names the row. The walk starts at the parent, so a list
  // element is not placed inside itself.
  std::uint32_t row = index;
  for (std::optional<std::uint32_t> at = view.nodes[index].parent; at;
       row = *at, at = view.nodes[*at].parent) {
    const SelectionList* list = list_named(view, view.nodes[*at].path, nullptr);
    if (list == nullptr) continue;
    const std::optional<std::string>& key = view.nodes[row].key;
    return ListPlace{*at, key ? list->list->index_of_key(*key).value_or(0) : 0};
  }
  return std::nullopt;
}

}  // namespace

bool is_text_selectable(std::span<const RetainedNode> nodes, std::uint32_t index) {
  const RetainedNode& n = nodes[index];
  if (n.semantics && (*n.semantics)->edit_field) return false;
  if (!n.text) return false;
  const TextSpec& spec = **n.text;
  return spec.selectable != 0 && spec.no_selection == 0 && spec.secure == 0;
}

std::string_view node_text(const RetainedNode& node) {
  return node.text ? std::string_view((*node.text)->text) : std::string_view();
}

bool node_live(const SelectableView& view, std::uint64_t index) {
  return index < view.live.size() && view.live[index] != 0;
}

// With snapshot "hello" and current "help", needed 3 passes and needed 4 fails. Needed 0 fails
// too, as the whole snapshot must then be a prefix, while "hello world" would pass.
bool snapshot_check(std::string_view snapshot, std::string_view current, std::uint64_t needed) {
  if (needed == 0) return current.starts_with(snapshot);
  // Both texts must reach that many bytes and have a character boundary there; without this,
  // substr would clamp and two equal texts that are too short would pass.
  if (!text_boundary(snapshot, needed) || !text_boundary(current, needed)) return false;
  return snapshot.substr(0, needed) == current.substr(0, needed);
}

std::optional<std::uint32_t> selectable_by_key(const SelectableView& view, std::string_view path) {
  for (std::uint32_t i = 0; i < view.nodes.size(); ++i)
    if (view.nodes[i].path == path && node_live(view, i)) return i;
  return std::nullopt;
}

std::optional<std::uint32_t> nearest_scope(std::span<const RetainedNode> nodes,
                                           std::uint64_t index) {
  // Starting at the parent keeps a scope root out of its own scope.
  for (std::optional<std::uint32_t> at = nodes[index].parent; at; at = nodes[*at].parent)
    if (nodes[*at].selection_root != 0) return at;
  return std::nullopt;
}

bool selectable_in_scope(const SelectableView& view, std::uint64_t element, std::uint64_t scope) {
  const auto e = static_cast<std::uint32_t>(element);
  return node_live(view, e) && is_text_selectable(view.nodes, e) &&
         nearest_scope(view.nodes, e) == scope;
}

bool list_scope_live(const SelectableView& view, std::string_view path) {
  if (const SelectionList* list = list_named(view, path, nullptr)) return list->node.has_value();
  return selectable_by_key(view, path).has_value();
}

const RowSelectable& row_selectable_at(const SelectableView& view, SelectableRef ref) {
  return (*view.lists[ref.index].rows)[ref.item];
}

SelectableRef endpoint_resolve(const SelectableView& view, std::string_view path,
                               const std::optional<SelectionRowRef>& row) {
  // The row reference goes first because it follows the row by key; if it does not resolve, the
  // path is tried in the tree and then among the collected rows.
  if (row)
    if (const std::optional<SelectableRef> in_row = resolve_in_row(view, *row)) return *in_row;
  if (const std::optional<std::uint32_t> at = live_text_selectable(view, path))
    return element_ref(*at);
  return unbuilt_row_selectable(view, path);
}

// Nodes outside lists take even first words, and a list's content the odd word after its node: a
// list at node 5 gives 11, between node 5 at 10 and node 6 at 12. The second word is the row
// index, so built and unbuilt rows of one list sort together; the third orders selectables within
// a row.
SelectableOrderKey selectable_order_key(const SelectableView& view, SelectableRef ref) {
  if (ref.kind == SelectableRef::Kind::Row) {
    const SelectionList& list = view.lists[ref.index];
    const RowSelectable& item = (*list.rows)[ref.item];
    return {list.node ? 2 * std::uint64_t{*list.node} + 1 : 1, current_row_index(view, item),
            item.order};
  }
  if (ref.kind != SelectableRef::Kind::Element) return {1, 0, 0};
  if (const std::optional<ListPlace> place =
          list_place(view, static_cast<std::uint32_t>(ref.index)))
    return {2 * std::uint64_t{place->list} + 1, place->row, ref.index};
  return {2 * ref.index, 0, 0};
}

std::string_view selectable_text(const SelectableView& view, SelectableRef ref) {
  if (ref.kind == SelectableRef::Kind::Row) return row_selectable_at(view, ref).text;
  if (ref.kind != SelectableRef::Kind::Element) return {};
  return node_text(view.nodes[ref.index]);
}

std::string_view selectable_key(const SelectableView& view, SelectableRef ref) {
  if (ref.kind == SelectableRef::Kind::Row) return row_selectable_at(view, ref).path;
  if (ref.kind != SelectableRef::Kind::Element) return {};
  return view.nodes[ref.index].path;
}

// Scopes are named by path, the form a collected selectable keeps, so that a built end and an
// unbuilt one can be compared.
std::optional<std::string_view> selectable_scope_key(const SelectableView& view,
                                                     SelectableRef ref) {
  if (ref.kind == SelectableRef::Kind::Row) {
    const std::optional<std::string>& scope = row_selectable_at(view, ref).scope;
    if (!scope) return std::nullopt;
    return std::string_view(*scope);
  }
  if (ref.kind != SelectableRef::Kind::Element) return std::nullopt;
  const std::optional<std::uint32_t> scope = nearest_scope(view.nodes, ref.index);
  if (!scope) return std::nullopt;
  return std::string_view(view.nodes[*scope].path);
}

SelectableRef selection_anchor_ref(const SelectableView& view, const SelectionStore& store) {
  const SelectionRange* range = range_of(store);
  if (range == nullptr) return {};
  const SelectableRef anchor = endpoint_resolve(view, range->anchor.path, range->anchor.row);
  if (anchor.none()) return {};
  // Counts the leading bytes of the snapshot that must still match. With anchor_offset 3, unit_end
  // 7, focus_offset 5 and no second end it is 7, so an edit after byte 7 leaves the anchor valid.
  std::uint64_t needed = std::max(range->anchor_offset, range->unit_end);
  if (!range->focus) {
    needed = std::max(needed, range->focus_offset);
  } else {
    const SelectableRef focus = endpoint_resolve(view, range->focus->path, range->focus->row);
    // The anchor's selectable is selected to its end when the focus lies
    // after it.
    if (!focus.none() && selectable_order_key(view, focus) > selectable_order_key(view, anchor))
      needed = range->anchor.text.size();
  }
  if (!snapshot_check(range->anchor.text, selectable_text(view, anchor), needed)) return {};
  return anchor;
}

SelectableRef selection_focus_ref(const SelectableView& view, const SelectionStore& store,
                                  SelectableRef anchor) {
  const SelectionRange* range = range_of(store);
  if (range == nullptr) return {};
  // Without a second end both offsets lie in one selectable, whose text selection_anchor_ref
  // checks up to the larger of them.
  if (!range->focus) return anchor;
  const SelectableRef focus = endpoint_resolve(view, range->focus->path, range->focus->row);
  if (focus.none()) return {};
  // A focus after the anchor is covered from its start to focus_offset, so those bytes suffice;
  // one before it is covered from focus_offset to its end, so the whole snapshot must match.
  const std::uint64_t needed =
      selectable_order_key(view, focus) > selectable_order_key(view, anchor)
          ? range->focus_offset
          : range->focus->text.size();
  const std::optional<std::string_view> scope = selectable_scope_key(view, focus);
  // A focus outside scopes is refused even when the anchor has none either; the first test is
  // needed because two empty optionals compare equal.
  if (!scope || scope != selectable_scope_key(view, anchor)) return {};
  if (!snapshot_check(range->focus->text, selectable_text(view, focus), needed)) return {};
  return focus;
}

bool selection_is_backward(const SelectableView& view, const SelectionStore& store) {
  const SelectableRef anchor = selection_anchor_ref(view, store);
  if (anchor.none()) return false;
  const SelectableRef focus = selection_focus_ref(view, store, anchor);
  if (focus.none()) return false;
  const SelectionRange& range = *range_of(store);
  // Within one selectable the offsets decide: anchor 8 with focus 3 is backward, 3 with 3 is not.
  if (focus == anchor) return range.focus_offset < range.anchor_offset;
  return selectable_order_key(view, focus) < selectable_order_key(view, anchor);
}

bool selection_has_text(const SelectableView& view, const SelectionStore& store) {
  const SelectableRef anchor = selection_anchor_ref(view, store);
  if (anchor.none()) return false;
  const SelectableRef focus = selection_focus_ref(view, store, anchor);
  if (focus.none()) return false;
  // Two different selectables count as having text without a look at what they hold. Within one, a
  // range from 4 to 4 has none, nor does one that ends past the current text.
  if (focus != anchor) return true;
  const SelectionRange& range = *range_of(store);
  const std::uint64_t lo = std::min(range.anchor_offset, range.focus_offset);
  const std::uint64_t hi = std::max(range.anchor_offset, range.focus_offset);
  return lo < hi && selectable_text(view, anchor).size() >= hi;
}

}  // namespace tarn
