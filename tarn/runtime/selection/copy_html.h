#pragma once

// The selection as an HTML fragment beside its plain text: headings, list
// items, table cells and code keep their structure, read from the
// accessibility roles of the selected elements and their ancestors; the
// rest becomes paragraphs.

#include <optional>
#include <string>

#include "tarn/runtime/selection/selectable.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

// None when nothing is selected, the selection runs through a virtual
// list, or no selected piece has visible HTML.
[[nodiscard]] std::optional<std::string> selection_html(const SelectableView& view,
                                                        const SelectionStore& store);

}  // namespace tarn
