#pragma once

#include <cstdint>

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"

namespace tarn {

// The rotation a turned element hands to its descendants: a map from the
// element's own coordinates straight to window coordinates, x' = a x + b y
// + tx, y' = c x + d y + ty, with what it was made from.
struct Turn {
  Vec4 rect;                   // the element's left, top, right, bottom
  Vec4 clip = kUnboundedClip;  // left, top, right, bottom; ±1e6 unbounded
  Vec4 matrix{1, 0, 0, 1};     // a, b, c, d
  Point offset;                // tx, ty
  Point pivot;
  float angle = 0.0f;  // radians

  friend bool operator==(const Turn&, const Turn&) = default;
};

// The turn an element paints under; `index` counts from 1 in the frame's
// turn list, 0 when there is none.
struct EffectiveTurn {
  std::uint32_t present = 0;
  Turn turn;
  std::uint32_t index = 0;
};

}  // namespace tarn
