#pragma once

#include <cstdint>
#include <optional>

#include "tarn-core/image.h"
#include "tarn-core/image_atlas.h"
#include "tarn-core/instance.h"
#include "tarn-image/fit.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

struct PaintCx;
struct ContentPaintCx;
struct ImageWake;
struct RetainedNode;

// One image of a node's content: the picture with its decoded size, how
// it fits the box, and the node's corners, opacity and clip.
struct ImageDraw {
  const LiveImage* image = nullptr;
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

// Appends the image's record from the image atlas and gives the atlas
// place it was drawn from; none while the atlas cannot place it yet. An
// element's content plays its animation on the paint clock `now`.
std::optional<ImagePlacement> push_image(DisplayList& list, ImageAtlas& atlas,
                                         const ImageDraw& draw, bool animate, double now);

// The earliest wake after an animated picture whose next frame is due at
// `next_frame` (on the paint clock, which runs at `rate` against the frame
// clock `clock`); `stored` is kept when it is earlier.
[[nodiscard]] ImageWake earlier_image_wake(const std::optional<ImageWake>& stored,
                                           double next_frame, double clock, float rate);

// The picture of a node's visual record, fitted to its box; an animated
// one on screen notes when the frame loop must wake for its next frame.
void paint_node_image(const PaintCx& px, const RetainedNode& node, const ContentPaintCx& cx);

}  // namespace tarn
