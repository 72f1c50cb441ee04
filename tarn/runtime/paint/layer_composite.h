#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"

namespace tarn {

struct DisplayList;

// A clip rectangle with rounded corners (top-left, top-right, bottom-right,
// bottom-left).
struct RoundedClip {
  Vec4 rect;  // left, top, right, bottom
  std::array<float, 4> radii{};
};

// The clip paint collects for the layer it is building, applied to the
// layer's composite when the layer is complete.
struct PendingClip {
  Vec4 clip = kUnboundedClip;  // left, top, right, bottom
  Vec4 fade_widths;            // left, top, right, bottom
  Vec4 fade_rect = kUnboundedClip;
  std::optional<RoundedClip> rounded;
};

// Which caller's item a drawing record belongs to.
struct DrawEntry {
  std::uint64_t key = 0;
  std::uint64_t index = 0;  // of the record in the frame's instance list
  std::uint64_t payload = 0;

  friend bool operator==(const DrawEntry&, const DrawEntry&) = default;
};

// The layer's turn: 0 for an upright layer.
struct LayerTurn {
  float angle = 0.0f;  // radians
  Point pivot;
};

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
