#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/records/layer_composite.h"

namespace tarn {

// An open layer scope: the node that opened it, its composite's index in
// the instance list and the surface count when it opened.
struct LayerScope {
  std::uint32_t owner = 0;
  std::size_t opening = 0;
  std::size_t surfaces_before = 0;
};

// What a composite applies to its finished layer.
struct LayerLook {
  float opacity = 1.0f;
  bool additive = false;
  float blur = 0.0f;             // device pixels
  std::array<float, 4> radii{};  // of the rounded clip moving onto the composite
  Vec4 hole;                     // a cut-out circle: centre, clear and whole radii
  LayerTurn turn;                // a turned layer's rotation about its pivot
};

}  // namespace tarn
