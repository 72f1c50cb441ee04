#pragma once

// The selection's ends as selectables of the current frame: resolving the
// stored ends by path with the check that the text they rely on has not
// changed, their document order, and the small questions callers ask of a
// selectable and of the selection.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tarn/runtime/selection/row_selectable.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

struct RetainedNode;

// The nodes of the frame and, per node, whether it is live for selection:
// not leaving, not hidden and inside the frame's node mask; and the
// registered virtual lists, whose unbuilt rows' selectables ends may name.
struct SelectableView {
  std::span<const RetainedNode> nodes;
  std::span<const std::uint8_t> live;
  std::span<const SelectionList> lists;
};

// Three words compared in turn; equal keys name the same place.
using SelectableOrderKey = std::array<std::uint64_t, 3>;

// A text record that takes part in selection, on a node without an edit
// field; says nothing of whether the node is live.
[[nodiscard]] bool is_text_selectable(std::span<const RetainedNode> nodes, std::uint32_t index);
// The node's text; empty without a text record.
[[nodiscard]] std::string_view node_text(const RetainedNode& node);
[[nodiscard]] bool node_live(const SelectableView& view, std::uint64_t index);

// Whether `current` agrees with the end's `snapshot` over the first
// `needed` bytes; with none needed, whether it begins with the whole
// snapshot.
[[nodiscard]] bool snapshot_check(std::string_view snapshot, std::string_view current,
                                  std::uint64_t needed);

// The first live node with the path.
[[nodiscard]] std::optional<std::uint32_t> selectable_by_key(const SelectableView& view,
                                                             std::string_view path);
// A live text selectable whose nearest scope ancestor is `scope`.
[[nodiscard]] bool selectable_in_scope(const SelectableView& view, std::uint64_t element,
                                       std::uint64_t scope);
// The node's nearest strict ancestor that roots a selection scope.
[[nodiscard]] std::optional<std::uint32_t> nearest_scope(std::span<const RetainedNode> nodes,
                                                         std::uint64_t index);

// Whether ends in the list with this path may resolve: a live node has the
// path, and it is no registered list or one that is not suspended.
[[nodiscard]] bool list_scope_live(const SelectableView& view, std::string_view path);
// The row selectable a row ref names; only for refs of that kind.
[[nodiscard]] const RowSelectable& row_selectable_at(const SelectableView& view, SelectableRef ref);

[[nodiscard]] SelectableRef endpoint_resolve(const SelectableView& view, std::string_view path,
                                             const std::optional<SelectionRowRef>& row);
// None without a selection or when the anchor's text changed under it.
[[nodiscard]] SelectableRef selection_anchor_ref(const SelectableView& view,
                                                 const SelectionStore& store);
// The anchor itself when the range has no focus; none when the focus does
// not resolve, changed, or lies in another scope.
[[nodiscard]] SelectableRef selection_focus_ref(const SelectableView& view,
                                                const SelectionStore& store, SelectableRef anchor);
[[nodiscard]] SelectableOrderKey selectable_order_key(const SelectableView& view,
                                                      SelectableRef ref);
[[nodiscard]] std::string_view selectable_text(const SelectableView& view, SelectableRef ref);
[[nodiscard]] std::string_view selectable_key(const SelectableView& view, SelectableRef ref);
[[nodiscard]] std::optional<std::string_view> selectable_scope_key(const SelectableView& view,
                                                                   SelectableRef ref);
[[nodiscard]] bool selection_is_backward(const SelectableView& view, const SelectionStore& store);
[[nodiscard]] bool selection_has_text(const SelectableView& view, const SelectionStore& store);

}  // namespace tarn
