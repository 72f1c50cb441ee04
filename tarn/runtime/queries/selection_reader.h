#pragma once

// The selection as handlers read it: the snapshot is built the first time
// a handler asks after the selection or the tree changed, not for every
// handler the runtime calls.

#include <cstdint>
#include <optional>

#include "tarn/runtime/selection/selectable.h"
#include "tarn/runtime/selection/selection_store.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

struct ModalRecord;
struct MotionState;
struct PaintState;
struct RetainedTree;
struct SelectionReport;
struct WindowMetrics;
class VirtualListTable;

// The snapshot of the selection as it stands, rows of virtual lists that
// are not built included; none when nothing is selected.
[[nodiscard]] std::optional<SelectionSnapshot> current_selection_snapshot(
    const SelectableView& view, VirtualListTable& lists, const SelectionStore& store);

// Borrows the runtime's records for its whole life.
struct RuntimeSelectionRecords {
  const RetainedTree& tree;
  const PaintState& paint;
  const MotionState& motion;
  const ModalRecord& modal;
  const WindowMetrics& metrics;
  VirtualListTable& lists;
  const SelectionStore& selection;
  SelectionReport& report;
  // The runtime's commit count, which names the tree a snapshot was built
  // from.
  const std::uint64_t& commit_count;
};

class RuntimeSelectionReader final : public SelectionReader {
 public:
  explicit RuntimeSelectionReader(RuntimeSelectionRecords records) : records_(records) {}

  [[nodiscard]] std::optional<base::Rc<SelectionSnapshot>> snapshot() override;

 private:
  RuntimeSelectionRecords records_;
};

}  // namespace tarn
