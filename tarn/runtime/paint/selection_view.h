#pragma once

// Which nodes the text selection may use this frame, for the selection's
// queries: the tree's nodes with a byte per node that is set while the
// node is not leaving, not hidden and reachable inside an open modal.

#include <cstdint>
#include <vector>

#include "tarn/runtime/selection/selectable.h"

namespace tarn {

struct HitCx;

// The view borrows `live`: the record moves, never copies.
struct SelectionNodes {
  SelectionNodes() = default;
  SelectionNodes(const SelectionNodes&) = delete;
  SelectionNodes& operator=(const SelectionNodes&) = delete;
  SelectionNodes(SelectionNodes&&) = default;
  SelectionNodes& operator=(SelectionNodes&&) = default;

  std::vector<std::uint8_t> live;
  std::vector<SelectionList> lists;
  SelectableView view;
};

[[nodiscard]] SelectionNodes selection_nodes(const HitCx& cx);

}  // namespace tarn
