#pragma once

// What a copy of the text selection puts on the clipboard, for the copy key
// and the selection's menu alike.

#include <optional>

#include "tarn/runtime/selection/selection_store.h"
#include "tarn/states/clipboard_content.h"

namespace tarn {

class AppHooks;
struct HitCx;
class VirtualListTable;

// The selection's text and, where the selection has structure to keep, its
// HTML; none when nothing is selected. Through a virtual list the rows'
// text is the copy: rows scrolled away have no elements to ask, and no
// HTML is made of them. The selection's elements as the last paint placed
// them.
[[nodiscard]] std::optional<ClipboardContent> selection_clipboard_content(
    const HitCx& hit, VirtualListTable& lists, const SelectionStore& selection, AppHooks& hooks);

}  // namespace tarn
