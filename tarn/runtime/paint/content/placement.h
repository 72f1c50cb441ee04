#pragma once

#include <array>
#include <cstddef>

namespace tarn {

struct ContentPaintCx;

// The scale a node's text and icons are rasterised at; the geometry is
// drawn at the node's scale and the quads stretched by scale ÷ raster
// scale. Values outside [1/16, 4] fall back to 1 rather than clamp.
[[nodiscard]] float content_raster_scale(const ContentPaintCx& cx);

// Content lands on whole device pixels only when drawn at its laid-out
// size by the node's own scale 1 and not moving.
[[nodiscard]] bool snaps_content(const ContentPaintCx& cx);

// A snapped coordinate: the static part and the motion part are rounded
// apart, so a moving node's content does not jitter against its box.
[[nodiscard]] float snap_coordinate(float v, float motion);

// The fraction of the node's origin a moving node's text is shifted by
// after its glyphs are placed on whole pixels; parts under 1/64 are 0.
[[nodiscard]] std::array<float, 2> subpixel_shift(const ContentPaintCx& cx);

// The device-pixel origin of a node's text and the scale its layout is
// drawn at. `padding` is the node's left and top padding in logical
// pixels; `field` says the node is an edit field, which keeps its own
// placement rather than the walk's snap correction.
struct TextPlacement {
  float x = 0.0f, y = 0.0f;
  float scale = 1.0f;  // node scale, or the frame scale of frame-scaled content
};
[[nodiscard]] TextPlacement text_placement(const ContentPaintCx& cx, std::array<float, 2> padding,
                                           float device_scale, bool field);

// One axis of that origin (0 across, 1 down), for a test that reads only
// one; `padding` is the node's padding before it on that axis.
[[nodiscard]] float text_origin(const ContentPaintCx& cx, std::size_t axis, float padding,
                                float device_scale, bool field);

// The scale a node's text layout is drawn at, as its placement has it.
[[nodiscard]] float text_scale(const ContentPaintCx& cx);

}  // namespace tarn
