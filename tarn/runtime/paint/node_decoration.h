#pragma once

// What the walk reads of an element for its decorations beyond its box:
// its shadows as their tracks show them, and the ring it draws.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn/el/records.h"
#include "tarn/runtime/paint/build/primitives/ring.h"
#include "tarn/runtime/paint/build/primitives/state_layer.h"

namespace tarn {

struct FocusRecord;
struct RetainedNode;
struct PaintCx;
class Scene;

// The element's shadows into `out`: each of the first four takes its
// colour and its geometry (offset, blur, spread) from its tracks while
// those are live.
void live_shadows(const Scene& scene, std::uint64_t node_id, std::span<const Shadow> own,
                  std::vector<Shadow>& out);

// How far the element's outer shadows, as their tracks show them, paint
// beyond its box in device pixels at the node's own `paint_scale`.
[[nodiscard]] float live_shadow_reach(const Scene& scene, std::uint64_t node_id,
                                      std::span<const Shadow> own, float device_scale,
                                      float paint_scale);

// The element's interaction layers in the order they compose, into `out`:
// its focus fill while it holds focus that shows, then its hover and press
// fills at the strengths their presence tracks give.
[[nodiscard]] std::span<const StateLayer> node_state_layers(const Scene& scene,
                                                            const FocusRecord& focus,
                                                            const RetainedNode& node,
                                                            std::array<StateLayer, 3>& out);

// The focus ring or outline the node at `index` draws; `default_ring` is
// the node the pass gives the runtime's default ring.
[[nodiscard]] std::optional<RingStyle> node_ring(const PaintCx& px, std::uint32_t index,
                                                 std::optional<std::uint32_t> default_ring);

}  // namespace tarn
