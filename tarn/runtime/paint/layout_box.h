#pragma once

namespace tarn {

struct PackedStyle;

// A small marker box given in points: its nominal size `w` and the two
// lengths `a` and `b` its vertical placement is derived from.
struct PixelBox {
  float w = 0.0f;
  float a = 0.0f;
  float b = 0.0f;

  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Sizes the element as a square of whole device pixels two thirds of the
// marker's pixel size, halved, and places it absolutely by its right and
// top insets so that it lands on whole pixels at `scale`.
void round_layout_box(PackedStyle& style, const PixelBox& box, float scale);

}  // namespace tarn
