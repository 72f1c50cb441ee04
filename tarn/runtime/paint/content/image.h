#pragma once

#include <cstdint>

#include "tarn-core/image.h"
#include "tarn-core/instance.h"
#include "tarn-image/fit.h"
#include "tarn/runtime/paint/display_list.h"

namespace tarn {

// One image of a node's content: the picture with its decoded size, how
// it fits the box, and the node's corners, opacity and clip.
struct ImageDraw {
  SharedImage image;
  uint32_t width = 0;  // pixels; 0 until decoded
  uint32_t height = 0;
  ImageFitting fitting;
  Vec4 box;    // x, y, width, height in device pixels
  Vec4 radii;  // top-left first
  float opacity = 1.0f;
  float snap = 0.0f;  // how far a whole-pixel box pulls the image to whole pixels
  Vec4 clip = kUnboundedClip;
  UVec4 fade;
};

// How far an image is pulled to whole pixels: not at all for content drawn
// scaled, fully at the node's own size, fading out within 1/32 of it.
[[nodiscard]] float image_snap_strength(bool frame_scaled, float node_scale);

// Appends the image's record from the image atlas; false while the atlas
// cannot place it yet.
bool push_image(DisplayList& list, ImageAtlas& atlas, const ImageDraw& draw);

}  // namespace tarn
