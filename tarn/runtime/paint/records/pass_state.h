#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/paint/records/cache_layer_entry.h"
#include "tarn/runtime/paint/records/far_runs.h"
#include "tarn/runtime/paint/records/input_regions.h"
#include "tarn/runtime/paint/records/keep_frame.h"
#include "tarn/runtime/paint/records/layer_scope.h"
#include "tarn/runtime/paint/records/paint_order.h"
#include "tarn/runtime/paint/records/pixel_snap.h"

namespace tarn {

// Where text is typed this frame, for the window host's input method:
// logical units, set once per pass.
struct TextInputArea {
  bool set = false;
  Vec4 area;  // x, y, width, height
  std::uint8_t kind = 0;
};

// The top edge of the clip a scroll container handed its children before
// the line under its stuck first child cut it: the child, drawn later, is
// not cut by the line under itself.
struct StickyLine {
  std::uint32_t container = 0;  // node index
  float top = 0.0f;
};

// What the paint pass keeps in the runtime from one pass to the next.
struct PaintPassState {
  std::uint64_t pass_counter = 0;
  // The walk's layer stack and far runs; empty between passes, their
  // storage kept.
  std::vector<LayerScope> layer_stack;
  FarRuns far_runs;
  // Text draw items turned into records by the last pass.
  std::uint64_t draw_items = 0;
  // How many nodes the tree had when a pass last stored what was drawn of
  // each of them.
  std::size_t painted_nodes = 0;
  // Tags every record with the spring node moving it (`DisplayList::spring_ids`).
  bool owner_tags = false;
  bool painted = false;
  // The nodes the last pass wrote the rows of without a visit, lying far
  // out of view.
  std::uint64_t far_nodes = 0;
  KeepState keep;
  KeepFrame keep_frame;
  // Which paint-order features some node of the tree uses.
  paint::TreeFlags tree_flags;
  // The commit whose tree the last order pass found plain: no order
  // feature, nothing sticky, stored in pre-order.
  std::optional<std::uint64_t> plain_order_at;
  // By node index, what the last order pass read of each node it read.
  std::vector<paint::OrderNote> order_notes;
  TextInputArea text_input;
  CacheLayerTable cache_layers;
  // Shared with the renderer, which fills it as it keeps layer targets.
  LayerCacheRegistry layer_registry;
  // The region lists of the last pass, which kept subtrees copy from.
  InputRegions last_regions;
  // Rebuilt every pass.
  std::vector<StickyLine> sticky_lines;
  // Set when the last pass walked with sticky nodes on, the only walk that
  // moves a node's stuck offset from 0.
  bool sticky_walked = false;
  // Where this pass draws the rows of growing lists; kept between passes
  // for its storage.
  GrowthPaint growth;
  // Moving and scaled nodes blend onto the pixel grid across passes.
  PixelSnapState snap;
};

}  // namespace tarn
