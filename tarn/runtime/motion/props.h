#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tarn-motion/ids.h"
#include "tarn-motion/store/store.h"

namespace tarn {

class Scene;
struct RetainedTree;

// Sets, animates or withdraws an element's group-rest value: a scalar that
// rests at 1 when the element does not set it. Answers whether the value is
// now animating back to 1.
bool set_group_rest(Scene& scene, NodeId owner, std::optional<float> value,
                    std::optional<MotionSpec> spec, float duration, float bounce, bool instant);

// After layout: frees the group-rest channel of every element whose return
// to 1 finished this frame.
void release_settled_group_rest(RetainedTree& tree, Scene& scene,
                                std::span<const MotionEvent> events);

// Whether the owner's shadow or icon turn moves, or a shadow value is set.
[[nodiscard]] bool has_shadow_motion(const MotionStore& store, NodeId owner);

}  // namespace tarn
