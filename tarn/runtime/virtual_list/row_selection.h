#pragma once

// A text selection whose ends lie in rows of a virtual list: each end
// remembers its row by key, so that it outlives the row leaving the built
// window, and a copy collects the rows in between, building those that are
// not built off screen with the list's row builder.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/el/el.h"

#include "tarn/runtime/selection/selectable.h"
#include "tarn/runtime/selection/selection_store.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

struct ListEntry;
struct RetainedNode;
class VirtualListTable;

// A selectable of one row, built or not: its path inside the row, its key
// and its text record.
struct RowText {
  std::string part;
  std::optional<std::string> key;
  const TextSpec* spec = nullptr;
  // The part of its nearest selection scope inside the row ("" for the row
  // element); none when the row holds no scope above it.
  std::optional<std::string> scope_part;
};

// A row built off screen with its list's row builder, and its selectables
// in tree order; `element` holds their text records.
struct OffScreenRow {
  El element;
  std::vector<RowText> texts;
};

// Row `row` of the list built off screen into `built`, whose texts'
// storage is kept for rows built one after another; false without a row
// builder or past the last row. Nothing of it enters the tree.
[[nodiscard]] bool build_row_off_screen(const ListEntry& entry, std::uint64_t row,
                                        OffScreenRow& built);

// The path of a row's selectable, and an end in it at `offset`.
[[nodiscard]] std::string row_text_path(std::string_view list, std::string_view row_key,
                                        std::string_view part);
[[nodiscard]] SelectionEndpoint row_text_endpoint(std::string_view list, std::string_view row_key,
                                                  std::uint64_t row, const RowText& text,
                                                  std::uint64_t offset);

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

// Collects the selectables of row `row` of list `list`, built off screen,
// into the list's row selectables, which ends in that row resolve to while
// it is not built. Nothing for a row in the built window, beyond the last
// row, or already collected.
void collect_row_selectables(const SelectableView& view, VirtualListTable& lists,
                             std::string_view list, std::uint64_t row);

// Rewrites the row reference of each end that resolves in the current
// tree; an end whose row is not built keeps the one it had, and its row's
// selectables are collected. Then every list learns which of its rows the
// ends pin.
void refresh_row_refs(const SelectableView& view, VirtualListTable& lists, SelectionStore& store);

// Each list keeps the rows that hold an end of the selection, as its
// pinned rows, while the selection lasts; without one no list keeps any
// for it, nor any row selectables.
void pin_selection_rows(VirtualListTable& lists, const SelectionStore& store);

// For a select-all's range: an end that lies in a list's row moves to the
// list's first or last row when the rows beyond it are not built, built off
// screen with the list's row builder, so that "all" takes the rows scrolled
// away.
void reach_list_ends(const SelectableView& view, VirtualListTable& lists, SelectionRange& range);

// Select-all, its ends reaching the ends of the lists they lie in, stored
// in one replace; false when it selects nothing.
bool select_all_with_rows(const SelectableView& view, VirtualListTable& lists,
                          SelectionStore& store, SelectionTracking& tracking);

// The most rows one snapshot builds off screen, and the most text it joins.
inline constexpr std::uint64_t kSnapshotRowBudget = 10000;
inline constexpr std::uint64_t kSnapshotTextLimit = 0x400000;

// The snapshot of a selection whose ends lie in two rows of one list, the
// rows between included, or in one row that is not built; none for any
// other selection.
[[nodiscard]] std::optional<SelectionSnapshot> selection_snapshot_with_rows(
    const SelectableView& view, VirtualListTable& lists, const SelectionStore& store);

}  // namespace tarn
