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

enum class AnchorSide : std::uint8_t { Top = 0, Bottom = 1, Left = 2, Right = 3 };

// An element placed next to another one (a pop-up, a menu, a tip).
struct AnchorSpec {
  std::string key;  // the key of the element it is anchored to
  AnchorSide side = AnchorSide::Bottom;
  std::uint8_t align = 0;
  float gap = 0.0f;  // points
  // 1: the element is limited to the larger side when it fits on neither.
  std::uint8_t setting = 0;
  // The element keeps its own size whatever its anchor chain is scaled by.
  bool unscaled = false;
  // The placed position is rounded to whole points.
  bool snap = false;
};

// What the later commit steps read of an element's semantics, per node.
struct SemanticRecord {
  std::optional<float> image_ratio;
  std::optional<AlternateStyle> alternate;
  std::optional<AnchorSpec> anchor;
};

}  // namespace tarn
