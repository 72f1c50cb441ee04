#pragma once

// Element clocks: an element whose semantics scale its looping motion runs
// its loops, reveals and tracks on a clock of its own, at its factor times
// the rate its parent runs at.

#include <span>
#include <vector>

namespace tarn {

class LoopRegistry;
class Scene;
struct RetainedNode;

// Extends `rates` to one rate a node of `nodes` (in tree order, so a parent
// comes before its children), from the first node without one, and moves
// each node's clock in the scene to its rate. A loop and a text reveal whose
// owner's clock time jumps with the change of clock are shifted by the jump,
// as the scene shifts the owner's tracks, so that each stays where it was on
// its curve. With `scene_only`, for the nodes that left and were appended
// after the first pass, a node's own factor counts as 1 and only nodes the
// scene still holds are clocked.
void update_clock_rates(Scene& scene, LoopRegistry& loops, std::span<const RetainedNode> nodes,
                        std::vector<float>& rates, bool scene_only);

// Whether the node scales its looping motion.
[[nodiscard]] bool scales_clock(const RetainedNode& node);
// Whether some node of `nodes` scales its looping motion.
[[nodiscard]] bool declares_clock_rate(std::span<const RetainedNode> nodes);

}  // namespace tarn
