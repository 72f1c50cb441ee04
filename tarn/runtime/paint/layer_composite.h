#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"
#include "tarn/runtime/paint/records/layer_composite.h"

namespace tarn {

struct DisplayList;

// Appends the composite of a completed layer (`rect` x, y, width, height in
// window pixels) with the pending clip, and its entry; then resets the
// clip. A record carries one set of corner radii for a clip that contains
// its rounded rectangle, so a rounded clip reaching outside the plain clip
// takes a second composite: one for the plain clip first, then one for the
// rounded clip.
void emit_layer_composite(DisplayList& list, std::vector<DrawEntry>& entries, std::uint64_t key,
                          std::uint64_t payload, const Vec4& rect, const LayerTurn& turn,
                          PendingClip& pending);

}  // namespace tarn
