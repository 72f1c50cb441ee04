#pragma once

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

// A wavy mark (a spelling underline) under one line part of a text, in the
// layout's units.
struct WavyUnderline {
  float left = 0.0f;
  float right = 0.0f;
  float baseline = 0.0f;   // the line's baseline offset
  float thickness = 0.0f;  // points
  Vec4 fill;
  Vec4 clip = kUnboundedClip;
  ClipFade fade;
};

// Appends one 1-pixel-wide box per device-pixel column of the mark, raised
// along the steps 0, 1, 2, 2, 1, 0 of its thickness, so the line rises and
// falls by twice the thickness over six. A mark without thickness is flat.
void wavy_underline_instances(DisplayList& list, const WavyUnderline& mark, Point origin,
                              float scale);

}  // namespace tarn
