#pragma once

#include "tarn/runtime/anchor/placement.h"

namespace tarn {

class Scene;
struct AnchorSpec;
struct RetainedNode;
struct WindowMetrics;

// Writes the paint's placement of the anchored element `node` beside the
// anchor rectangle as drawn, grown by the chain scale; the node's frame as
// the scene moves it is where it starts from.
void place_anchored(const RetainedNode& node, const WindowMetrics& metrics, const Scene& scene,
                    const AnchorSpec& spec, const Corners& anchor, float chain_scale,
                    bool parent_stop, AnchoredPaintState& state);

}  // namespace tarn
