/*
 * Decides at which scale and device-pixel origin a node's text and icons are drawn. Frame-scaled
 * content takes its scale and offset from the frame and skips the snapping and subpixel steps that
 * other content goes through.
 */
#include "tarn/runtime/paint/content/placement.h"

#include <cmath>

#include "tarn/runtime/paint/content/content_cx.h"

namespace tarn {

namespace {

constexpr float kSnapScaleSlack = 0.00001f;

bool at_unit_scale(const ContentPaintCx& cx) {
  return cx.raster_mode == RasterMode::FollowScale && std::fabs(cx.scale - 1.0f) < kSnapScaleSlack;
}

float shift_part(float v) {
  float part = v - std::round(v);
  return std::fabs(part) < 1.0f / 64.0f ? 0.0f : part;
}

}  // namespace

float content_raster_scale(const ContentPaintCx& cx) {
  float s = cx.scale;
  if (cx.frame_scaled) {
    s = 1.0f;
  } else if (cx.raster_mode == RasterMode::Quantized) {
    // The quarter octave at or below the scale: 1.3 rasterises at 2^(1/4)
    // and is stretched by about 1.093; 2 stays 2.
    s = std::exp2(std::floor(4.0f * std::log2(std::max(cx.scale, 0.0001f))) / 4.0f);
  } else if (cx.raster_mode == RasterMode::Fixed) {
    s = cx.fixed_raster_scale;
  }
  // This also covers a fixed raster scale, which is used as given only inside the range.
  if (s > 4.0f || s < 0.0625f) return 1.0f;
  return s;
}

bool snaps_content(const ContentPaintCx& cx) {
  return !cx.frame_scaled && !cx.moving && at_unit_scale(cx);
}

float snap_coordinate(float v, float motion) {
  // With v = 10.9 and motion = 0.6, the static 10.3 rounds to 10 and the motion to 1, giving 11.
  return std::floor(v - motion + 0.5f) + std::floor(motion + 0.5f);
}

std::array<float, 2> subpixel_shift(const ContentPaintCx& cx) {
  if (!cx.moving) return {0.0f, 0.0f};
  return {shift_part(cx.box_min[0]), shift_part(cx.box_min[1])};
}

float text_scale(const ContentPaintCx& cx) {
  return cx.frame_scaled ? cx.frame_scale : cx.scale;
}

float text_origin(const ContentPaintCx& cx, std::size_t axis, float padding, float device_scale,
                  bool field) {
  if (cx.frame_scaled) {
    const float k = cx.frame_scale * device_scale;
    return cx.box_min[axis] + cx.frame_offset[axis] * device_scale + padding * k;
  }
  const float k = cx.scale * device_scale;
  float v = cx.box_min[axis] + padding * k;
  if (!field && at_unit_scale(cx)) v += cx.snap_offset[axis];
  // Takes off the same fraction that subpixel_shift reports, so both must go on using shift_part:
  // a box at 12.75 puts the text at 13 plus padding, and the shift of -0.25 brings it back.
  if (cx.moving && cx.raster_mode == RasterMode::FollowScale) v -= shift_part(cx.box_min[axis]);
  return v;
}

TextPlacement text_placement(const ContentPaintCx& cx, std::array<float, 2> padding,
                             float device_scale, bool field) {
  return {text_origin(cx, 0, padding[0], device_scale, field),
          text_origin(cx, 1, padding[1], device_scale, field), text_scale(cx)};
}

}  // namespace tarn
