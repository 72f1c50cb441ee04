#pragma once

// What a damage frame paints over each of its rectangles before their
// records are drawn again: the frame's fill colour over exactly the box.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/render/pass.h"

namespace tarn {

// A damage frame fills four rectangles at most.
inline constexpr std::size_t kDamageFills = 4;

// One plain box record per rectangle, the first four, clipped to it;
// `colour` is premultiplied.
[[nodiscard]] std::vector<Instance> damage_fill_instances(std::span<const ScissorRect> rects,
                                                          const std::array<float, 4>& colour);

}  // namespace tarn
