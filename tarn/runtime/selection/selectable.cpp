#include "tarn/runtime/selection/selectable.h"

#include <algorithm>

#include "base/utf8.h"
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

bool snapshot_check(std::string_view snapshot, std::string_view current, std::uint64_t needed) {
  if (needed == 0) return current.starts_with(snapshot);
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
  for (std::optional<std::uint32_t> at = nodes[index].parent; at; at = nodes[*at].parent)
    if (nodes[*at].selection_root != 0) return at;
  return std::nullopt;
}

bool selectable_in_scope(const SelectableView& view, std::uint64_t element, std::uint64_t scope) {
  const auto e = static_cast<std::uint32_t>(element);
  return node_live(view, e) && is_text_selectable(view.nodes, e) &&
         nearest_scope(view.nodes, e) == scope;
}

SelectableRef endpoint_resolve(const SelectableView& view, std::string_view path,
                               const std::optional<SelectionRowRef>& /*row*/) {
  // Rows of virtual lists join the selection with the list registry; until
  // then an end is found by its path alone.
  const std::optional<std::uint32_t> found = selectable_by_key(view, path);
  if (found && is_text_selectable(view.nodes, *found)) return element_ref(*found);
  return {};
}

SelectableOrderKey selectable_order_key(const SelectableView& /*view*/, SelectableRef ref) {
  if (ref.kind != SelectableRef::Kind::Element) return {1, 0, 0};
  return {2 * ref.index, 0, 0};
}

std::string_view selectable_text(const SelectableView& view, SelectableRef ref) {
  if (ref.kind != SelectableRef::Kind::Element) return {};
  return node_text(view.nodes[ref.index]);
}

std::string_view selectable_key(const SelectableView& view, SelectableRef ref) {
  if (ref.kind != SelectableRef::Kind::Element) return {};
  return view.nodes[ref.index].path;
}

std::optional<std::string_view> selectable_scope_key(const SelectableView& view,
                                                     SelectableRef ref) {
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
  if (!range->focus) return anchor;
  const SelectableRef focus = endpoint_resolve(view, range->focus->path, range->focus->row);
  if (focus.none()) return {};
  const std::uint64_t needed =
      selectable_order_key(view, focus) > selectable_order_key(view, anchor)
          ? range->focus_offset
          : range->focus->text.size();
  const std::optional<std::string_view> scope = selectable_scope_key(view, focus);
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
  if (focus == anchor) return range.focus_offset < range.anchor_offset;
  return selectable_order_key(view, focus) < selectable_order_key(view, anchor);
}

bool selection_has_text(const SelectableView& view, const SelectionStore& store) {
  const SelectableRef anchor = selection_anchor_ref(view, store);
  if (anchor.none()) return false;
  const SelectableRef focus = selection_focus_ref(view, store, anchor);
  if (focus.none()) return false;
  if (focus != anchor) return true;
  const SelectionRange& range = *range_of(store);
  const std::uint64_t lo = std::min(range.anchor_offset, range.focus_offset);
  const std::uint64_t hi = std::max(range.anchor_offset, range.focus_offset);
  return lo < hi && selectable_text(view, anchor).size() >= hi;
}

}  // namespace tarn
