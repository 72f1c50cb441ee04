#include "tarn/runtime/input/selection_clipboard.h"

#include <string>
#include <utility>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/selection_stage_cx.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/selection/copy_html.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/virtual_list/row_selection.h"

namespace tarn {

std::optional<ClipboardContent> selection_clipboard_content(const SelectionCopyCx& in,
                                                            AppHooks& hooks) {
  const SelectionNodes nodes = selection_nodes(hit_records_of(in));
  ClipboardContent write;
  if (std::optional<SelectionSnapshot> rows =
          selection_snapshot_with_rows(nodes.view, in.lists, in.selection)) {
    write.text = std::move(rows->text);
    return write;
  }
  std::optional<std::string> text = copy_text(nodes.view, in.selection, hooks.state_handle());
  if (!text) return std::nullopt;
  write.text = *std::move(text);
  if (std::optional<std::string> html = selection_html(nodes.view, in.selection))
    write = std::move(write).with_html(*std::move(html));
  return write;
}

}  // namespace tarn
