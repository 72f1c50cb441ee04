#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tarn/el/records.h"
#include "tarn/runtime/paint/build/primitives/video.h"
#include "tarn/runtime/paint/cache_layer.h"
#include "tarn/runtime/paint/cycle_loops.h"
#include "tarn/runtime/paint/follow_order.h"
#include "tarn/runtime/paint/frame_inputs.h"
#include "tarn/runtime/paint/records/far_runs.h"
#include "tarn/runtime/paint/records/keep_frame.h"
#include "tarn/runtime/paint/records/layer_scope.h"

namespace tarn {

struct PaintCx;

// The state of one paint pass's walk over the retained tree.
struct PaintPass {
  explicit PaintPass(const PaintCx& px);
  PaintPass(const PaintPass&) = delete;
  PaintPass& operator=(const PaintPass&) = delete;

  PaintFrameInputs inputs;
  // Open layer scopes, innermost last; the storage is the runtime's.
  std::vector<LayerScope> layers;
  std::uint64_t draw_items = 0;
  // The runtime's, which the next pass decides from.
  KeepFrame& keep;
  // The paint step of the node being visited.
  std::uint32_t position = 0;
  // Paint positions below it are passed over: a copied subtree's.
  std::uint32_t skip_until = 0;
  // Step k visits the runtime's paint order at k instead of node k.
  bool follow_order = false;
  // Node ids in flight, sorted; they are drawn in window space.
  std::vector<std::uint64_t> flying;
  CacheAnalysis cache_analysis;
  // The one cache layer open, over `draw_items`.
  PendingCacheLayer cache;
  // The node that draws the runtime's default focus ring, if any.
  std::optional<std::uint32_t> default_ring;
  std::uint32_t backdrop_blurs = 0;
  // The visited node's shadows as drawn, reused from node to node.
  std::vector<Shadow> shadows;
  // The stepped cycles drawn so far; after the walk, the periodic tick.
  SteppedCycles stepped;
  // What the drawn videos' players reported.
  VideoPass video;
  // Off for keep's check pass, which paints a frame again afresh: a
  // player steps once a frame, and a second step in the same frame would
  // read as the loop's own pace and move its clock.
  bool steps_players = true;
  // Set while kept subtrees may be copied without a visit; then, by node,
  // whether a visited node stored last pass's very record, which its
  // children start from.
  bool copies_unvisited = false;
  std::unique_ptr<std::uint8_t[]> record_as_last;
  // Set while nothing of the pass draws a node away from where its
  // ancestors place it: a subtree drawn far out of view may be passed over,
  // its rows worked out in `far`.
  bool far_passable = false;
  // The storage is the runtime's.
  FarRuns far;
  // The last node found that the walk must visit however far out of view
  // it lies, for what it is: no run that holds it is worked out again.
  std::optional<std::uint32_t> far_visited;
};

// Visits every node once, in paint order, and appends its records to the
// current display list.
void paint_walk(const PaintCx& px, PaintPass& pass);

}  // namespace tarn
