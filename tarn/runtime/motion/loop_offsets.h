#pragma once

namespace tarn {

class LoopRegistry;
class Scene;
struct RetainedTree;

// Writes each drifting loop's offset at its owner's clock time into its
// element's offset channel: the loop's fractions times the element's laid
// out size. The loop itself is the motion, so the value is set, not
// animated, and left alone when it is already there. `still` holds every
// loop at its middle (reduced motion).
void apply_loop_offsets(const LoopRegistry& loops, const RetainedTree& tree, Scene& scene,
                        bool still);

}  // namespace tarn
