#pragma once

// What the select-all key does with the text selection.

#include <cstdint>

#include "tarn/runtime/selection/selection_command.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

// Selects all of the text the selection's anchor shares a scope with, or
// without an anchor the owner's or the window's one home of selectables;
// true when it selected something. A window whose texts lie in several
// homes has no window-wide select-all.
bool select_all(const SelectableView& view, SelectionStore& store, SelectionTracking& tracking);

// Everything from the start of selectable `first` to the end of `last`.
void select_range(const SelectableView& view, SelectionStore& store, SelectionTracking& tracking,
                  std::uint32_t first, std::uint32_t last);

}  // namespace tarn
