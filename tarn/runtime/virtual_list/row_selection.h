#pragma once

// A text selection whose ends lie in rows of a virtual list: each end
// remembers its row by key, so that it outlives the row leaving the built
// window, and a copy collects the rows in between, building those that are
// not built off screen with the list's row builder.

#include <cstdint>
#include <optional>
#include <span>

#include "tarn/runtime/selection/selectable.h"
#include "tarn/runtime/selection/selection_store.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

struct RetainedNode;
class VirtualListTable;

// Where the node lies in a registered list: the list, the row and the
// node's path inside the row; none outside lists or in a row whose key the
// list does not know.
[[nodiscard]] std::optional<SelectionRowRef> row_ref_of(std::span<const RetainedNode> nodes,
                                                        const VirtualListTable& lists,
                                                        std::uint32_t node, std::uint64_t offset);

// Where an end lies in a list now: from the tree while its selectable is
// built and still holds the text it was selected in, else the reference it
// kept.
[[nodiscard]] std::optional<SelectionRowRef> current_row_ref(const SelectableView& view,
                                                             const VirtualListTable& lists,
                                                             const SelectionEndpoint& end,
                                                             std::uint64_t offset);

// Rewrites the row reference of each end that resolves in the current
// tree; an end whose row is not built keeps the one it had.
void refresh_row_refs(const SelectableView& view, const VirtualListTable& lists,
                      SelectionStore& store);

// After select-all: an end that lies in a list's row moves to the list's
// first or last row when the rows beyond it are not built, built off screen
// with the list's row builder, so that "all" takes the rows scrolled away.
void select_all_rows(const SelectableView& view, VirtualListTable& lists, SelectionStore& store);

// The most rows one snapshot builds off screen, and the most text it joins.
inline constexpr std::uint64_t kSnapshotRowBudget = 10000;
inline constexpr std::uint64_t kSnapshotTextLimit = 0x400000;

// The snapshot of a selection whose ends lie in two rows of one list, the
// rows between included; none for any other selection.
[[nodiscard]] std::optional<SelectionSnapshot> selection_snapshot_with_rows(
    const SelectableView& view, VirtualListTable& lists, const SelectionStore& store);

}  // namespace tarn
