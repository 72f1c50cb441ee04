#pragma once

#include <memory>
#include <span>

namespace tarn {

class Scene;
struct RetainedNode;
struct WakeTarget;

[[nodiscard]] bool has_live_bindings(const RetainedNode& node);

// Moves what the live bindings drive to their cells' values: opacity, fill
// and frame, each with its binding's springs and its cell's write mode. Runs
// every frame, so a changed cell shows without a rebuild. Answers whether a
// held value still has to fall, which keeps frames coming.
bool play_live_bindings(std::span<const RetainedNode> nodes, Scene& scene,
                        const std::shared_ptr<WakeTarget>& observer, double now);

}  // namespace tarn
