/*
 * Builds the clipboard content of the current selection from one of two sources. Virtual list rows
 * are asked first, and only without them is the text read from the placed elements, with HTML
 * added where there is some.
 */
#include "tarn/runtime/input/selection_clipboard.h"

#include <string>
#include <utility>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/selection/copy_html.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/virtual_list/row_selection.h"

namespace tarn {

std::optional<ClipboardContent> selection_clipboard_content(const HitCx& hit,
                                                            VirtualListTable& lists,
                                                            const SelectionStore& selection,
                                                            AppHooks& hooks) {
  const SelectionNodes nodes = selection_nodes(hit);
  ClipboardContent write;
  if (std::optional<SelectionSnapshot> rows =
          selection_snapshot_with_rows(nodes.view, lists, selection)) {
    write.text = std::move(rows->text);
    return write;
  }
  std::optional<std::string> text = copy_text(nodes.view, selection, hooks.state_handle());
  // Without text there is no content at all, so HTML never goes out alone.
  if (!text) return std::nullopt;
  write.text = *std::move(text);
  // The content is moved through with_html and assigned back; without HTML the plain text stands.
  if (std::optional<std::string> html = selection_html(nodes.view, selection))
    write = std::move(write).with_html(*std::move(html));
  return write;
}

}  // namespace tarn
