#pragma once

#include <cmath>

namespace tarn::icon {

// A value held to [lo, hi]; a NaN value comes out as lo.
inline float clampf(float v, float lo, float hi) {
  return std::fmin(std::fmax(v, lo), hi);
}

}  // namespace tarn::icon
