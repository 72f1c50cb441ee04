#pragma once

// The clips a layer composite carries and the draw entries of its records.

#include <array>
#include <cstdint>
#include <optional>

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"

namespace tarn {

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

}  // namespace tarn
