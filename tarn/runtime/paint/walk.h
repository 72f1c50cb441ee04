#pragma once

#include <cstdint>
#include <vector>

#include "tarn/runtime/paint/build/layers.h"
#include "tarn/runtime/paint/frame_inputs.h"

namespace tarn {

class Runtime;

// The state of one paint pass's walk over the retained tree.
struct PaintPass {
  PaintFrameInputs inputs;
  // Open layer scopes, innermost last; the storage is the runtime's.
  std::vector<LayerScope> layers;
  std::uint64_t draw_items = 0;
  // Step k visits the k-th entry of the runtime's paint order.
  bool follow_order = false;
};

// Whether the walk follows the runtime's paint order instead of node
// order: only when that order puts a node that paints in a layer of its
// own right before one of its children.
[[nodiscard]] bool walk_follows_order(const Runtime& rt);

// Visits every node once in paint order and appends its records to the
// current display list.
void paint_walk(Runtime& rt, PaintPass& pass);

}  // namespace tarn
