#pragma once

// What the select-all key does with the text selection.

#include <span>

#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

struct RetainedNode;

// Selects all of the window's selectable text; true when it selected
// something. Until select-all picks a scope nothing is selected this way
// and the key goes on.
bool select_all(SelectionStore& store, std::span<const RetainedNode> nodes);

}  // namespace tarn
