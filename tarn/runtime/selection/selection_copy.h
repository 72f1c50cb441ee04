#pragma once

// What the select-all key does with the text selection.

#include <cstdint>
#include <optional>

#include "tarn/runtime/selection/selection_command.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

// Selects all of the text the selection's anchor shares a scope with, or
// without an anchor the owner's or the window's one home of selectables;
// true when it selected something. A window whose texts lie in several
// homes has no window-wide select-all.
bool select_all(const SelectableView& view, SelectionStore& store, SelectionTracking& tracking);

// The range select-all would store, before it is stored; none when it
// selects nothing.
std::optional<SelectionRange> select_all_range(const SelectableView& view,
                                               const SelectionStore& store,
                                               const SelectionTracking& tracking);

// Everything from the start of selectable `first` to the end of `last`.
SelectionRange range_between(const SelectableView& view, std::uint32_t first, std::uint32_t last);

}  // namespace tarn
