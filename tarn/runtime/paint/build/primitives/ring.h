#pragma once

#include "tarn-core/color.h"
#include "tarn/runtime/paint/build/primitives/gradients.h"
#include "tarn/runtime/paint/build/primitives/slots.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

// A ring around a box: a focus ring or an outline; lengths in layout units.
struct RingStyle {
  Color color;  // straight
  float width = 0.0f;
  float offset = 0.0f;  // the gap between the box and the ring
};

// Appends the ring around the box, snapped to whole device pixels; nothing
// for a transparent or zero-width ring.
void push_ring(DisplayList& list, const PaintBox& box, const RingStyle& ring, float device_scale,
               float paint_scale, const PaintColors& colors);

}  // namespace tarn
