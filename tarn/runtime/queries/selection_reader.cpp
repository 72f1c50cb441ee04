/*
 * Builds the selection snapshot handlers read, trying the one that knows virtual list rows first
 * and falling back to the one over the view alone. The reader hands that work to the snapshot
 * cache as a callback, together with the selection and the commit count.
 */
#include "tarn/runtime/queries/selection_reader.h"

#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/virtual_list/row_selection.h"
#include "tarn/runtime/virtual_list/selection_report.h"

namespace tarn {

std::optional<SelectionSnapshot> current_selection_snapshot(const SelectableView& view,
                                                            VirtualListTable& lists,
                                                            const SelectionStore& store) {
  if (std::optional<SelectionSnapshot> rows = selection_snapshot_with_rows(view, lists, store))
    return rows;
  return selection_snapshot(view, store);
}

std::optional<base::Rc<SelectionSnapshot>> RuntimeSelectionReader::snapshot() {
  const RuntimeSelectionRecords& r = records_;
  // The records hold the commit count by reference, so this passes its value at the time of the
  // call, not the one from when the reader was made.
  return selection_snapshot_cached(r.report, r.selection, r.commit_count, [&r] {
    const SelectionNodes nodes = selection_nodes(
        HitCx{r.tree, r.paint, r.motion, r.modal, r.metrics.scale_factor, &r.lists});
    return current_selection_snapshot(nodes.view, r.lists, r.selection);
  });
}

}  // namespace tarn
