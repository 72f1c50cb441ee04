#pragma once

#include <cstdint>
#include <vector>

#include "tarn/runtime/paint/build/layers.h"
#include "tarn/runtime/paint/frame_inputs.h"
#include "tarn/runtime/paint/keep.h"

namespace tarn {

class Runtime;

// The state of one paint pass's walk over the retained tree.
struct PaintPass {
  PaintFrameInputs inputs;
  // Open layer scopes, innermost last; the storage is the runtime's.
  std::vector<LayerScope> layers;
  std::uint64_t draw_items = 0;
  KeepFrame keep;
  // Nodes below it are passed over: a copied subtree's.
  std::uint32_t skip_until = 0;
};

// Visits every node once, in node order, and appends its records to the
// current display list.
void paint_walk(Runtime& rt, PaintPass& pass);

}  // namespace tarn
