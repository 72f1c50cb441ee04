#include "tarn/runtime/paint/content/icon_geometry.h"

#include <algorithm>
#include <cmath>

namespace tarn {
namespace {

uint32_t at_least_one(float v) {
  return static_cast<uint32_t>(std::max(std::round(v), 1.0f));
}

// Rounds the static part of a position and its motion part apart, so a
// moving node's content does not jitter between pixels.
float snapped(float v, float motion) {
  return std::floor(v - motion + 0.5f) + std::floor(motion + 0.5f);
}

bool pixel_aligned(const IconGeometryInput& in, float i) {
  return !in.frame_scaled && in.follows_node_scale && !in.moving && in.rotation == 0 &&
         std::abs(in.node_scale - 1) < 0.00001f && !in.full_color && i > 0.0001f;
}

}  // namespace

IconGeometry content_icon_geometry(const IconGeometryInput& in) {
  const float cw = std::max(in.content_max[0] - in.content_min[0], 0.0f);
  const float ch = std::max(in.content_max[1] - in.content_min[1], 0.0f);
  const float i = std::min(cw, ch);
  if (pixel_aligned(in, i)) {
    const float n = std::max(std::ceil(i - 1.0f / 64), 1.0f);
    return {snapped(in.content_min[0] + (cw - i) / 2, in.motion_offset[0]),
            snapped(in.content_min[1] + (ch - i) / 2, in.motion_offset[1]), n,
            static_cast<uint32_t>(n)};
  }
  float g = i;
  uint32_t n = at_least_one(i);
  if (!in.frame_scaled) {
    const float z = std::max(in.icon_size, 0.0f) * in.device_scale;
    const float bw = in.box_max[0] - in.box_min[0];
    const float bh = in.box_max[1] - in.box_min[1];
    const float f = std::abs(z - std::round(z)) < 1.0f / 512
                        ? std::clamp(1 - 32 * std::abs(in.node_scale - 1), 0.0f, 1.0f)
                        : 0.0f;
    g = i + (std::min(bw, bh) - i) * f;
    n = in.follows_node_scale ? at_least_one(g / std::max(in.node_scale / in.raster_scale, 0.0001f))
                              : at_least_one(in.raster_scale * z);
  }
  const float cx = (in.box_min[0] + in.box_max[0]) / 2;
  const float cy = (in.box_min[1] + in.box_max[1]) / 2;
  return {cx - g / 2, cy - g / 2, g, n};
}

}  // namespace tarn
