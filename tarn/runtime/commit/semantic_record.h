#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tarn-layout/packed_style.h"

namespace tarn {

// The style an aspect-fitted element is laid out with, and its aspect
// (width over height).
struct AlternateStyle {
  PackedStyle style;
  float aspect_hint = 0.0f;
};

// What the later commit steps read of an element's semantics, per node.
struct SemanticRecord {
  std::optional<float> image_ratio;
  std::optional<AlternateStyle> alternate;
};

}  // namespace tarn
