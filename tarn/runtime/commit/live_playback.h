#pragma once

#include <memory>

namespace tarn {

class Scene;
struct RetainedNode;
struct RetainedTree;
struct WakeTarget;

[[nodiscard]] bool has_live_bindings(const RetainedNode& node);
// Whether the node shows a picture, whose decode publishes a live value.
[[nodiscard]] bool shows_picture(const RetainedNode& node);

// Moves what the live bindings drive to their cells' values: opacity, fill
// and frame, each with its binding's springs and its cell's write mode. Runs
// every frame, so a changed cell shows without a rebuild, over the nodes the
// tree's summary lists. Answers whether a held value still has to fall,
// which keeps frames coming.
bool play_live_bindings(const RetainedTree& tree, Scene& scene,
                        const std::shared_ptr<WakeTarget>& observer, double now);

}  // namespace tarn
