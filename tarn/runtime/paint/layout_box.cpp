/*
 * Works in whole device pixels and divides by `scale` last, so the stored points land back on
 * whole pixels. `scale` must not be zero.
 */
#include "tarn/runtime/paint/layout_box.h"

#include <cmath>

#include "tarn-layout/packed_style.h"

namespace tarn {
namespace {

// The right inset's fixed part, in device pixels at every scale.
constexpr float kRightInsetPixels = 7.0f;

}  // namespace

// A `w` of 10 at scale 1.5 gives d = 15, e = 10 and f = 5, so the right inset is 12 pixels, or 8
// points.
void round_layout_box(PackedStyle& style, const PixelBox& box, float scale) {
  const float d = std::round(box.w * scale);
  const float e = std::floor(2.0f * d / 3.0f);
  const float f = std::floor((e + 1.0f) * 0.5f);
  const Dimension side = Dimension::points(f / scale);
  style.set_width(side);
  style.set_height(side);
  const float right = (kRightInsetPixels + e - f) / scale;
  const float top = (std::floor((d - e) * 1.5f) +
                     std::floor((box.b * scale - d - std::round(box.a * scale)) * 0.5f)) /
                    scale;
  style.set_inset(Dimension::automatic(), Dimension::points(right), Dimension::points(top),
                  Dimension::automatic());
}

}  // namespace tarn
