#pragma once

#include <cstdint>
#include <vector>

#include "tarn/runtime/paint/build/layers.h"
#include "tarn/runtime/paint/cycle_state.h"
#include "tarn/runtime/paint/keep.h"

namespace tarn {

// What the paint pass keeps in the runtime from one pass to the next.
struct PaintPassState {
  std::uint64_t pass_counter = 0;
  // The walk's layer stack; empty between passes, its storage kept.
  std::vector<LayerScope> layer_stack;
  // Text draw items turned into records by the last pass.
  std::uint64_t draw_items = 0;
  // The node id of every retained node, in node order, as last painted.
  std::vector<std::uint64_t> node_ids;
  // Tags every record with the spring node moving it (`DisplayList::spring_ids`).
  bool owner_tags = false;
  bool painted = false;
  PaintCycleState cycles;
  KeepState keep;
};

}  // namespace tarn
