#pragma once

#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

// Whether the walk follows the runtime's paint order: it does while that
// order is a permutation of this tree's nodes. Keep reads it too, to know
// where the walk draws a subtree.
[[nodiscard]] inline bool follows_paint_order(const PaintCx& px) {
  return !px.tree.paint_order.empty() && px.tree.paint_order.size() == px.tree.nodes.size();
}

}  // namespace tarn
