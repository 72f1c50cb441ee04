#pragma once

// The selection after a commit: ends whose element only moved among
// unkeyed siblings are found again, and a selection whose ends, content or
// rows changed under it ends.

#include "tarn/runtime/selection/selectable.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

// An end the new tree does not resolve moves to the one live selectable
// whose path differs from its stored path only in position segments ("#n")
// and whose text still holds what the selection relies on; with none or
// several it stays. True when an end moved; the extent is then worked out
// again.
bool repair_selection_ends(const SelectableView& view, SelectionStore& store,
                           SelectionTracking& tracking);

// Whether the commit took the selection away: an end does not resolve
// (one whose list still has its row keeps it), what lies between the ends
// changed, or the rows it runs through moved against each other. Rows
// coming or going above all of them shift every index alike and keep it.
// Records the rows' indices for the next commit.
[[nodiscard]] bool selection_lost_in_commit(const SelectableView& view, const SelectionStore& store,
                                            SelectionTracking& tracking);

}  // namespace tarn
