#pragma once

#include <vector>

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

// Where a shape lands: a point p is placed at p × scale + offset per axis.
struct ShapePlacement {
  Point offset;
  Point scale{1.0f, 1.0f};
  float stroke_width_scale = 1.0f;
};

// Appends a stroke-segment record per stroke segment and a filled-triangle
// record per triangle of each fill, in item order.
void paint_shape(DisplayList& list, const std::vector<ShapeItem>& items,
                 const ShapePlacement& placement, float opacity, bool srgb, const Vec4& clip,
                 const ClipFade& fade);

}  // namespace tarn
