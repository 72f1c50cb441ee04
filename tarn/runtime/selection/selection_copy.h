#pragma once

// What the select-all and copy keys do with the text selection.

#include <span>
#include <string>

#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

struct RetainedNode;

// The selected text: each covered piece in node order, pieces of
// different texts joined by a line feed. Empty without a selection.
[[nodiscard]] std::string selection_text(const SelectionStore& store,
                                         std::span<const RetainedNode> nodes);

// Selects all of the window's selectable text; true when it selected
// something. Selecting comes with the selection's own gestures and keys;
// until they land nothing is selectable this way and the key goes on.
bool select_all(SelectionStore& store, std::span<const RetainedNode> nodes);

}  // namespace tarn
