/*
 * Sizes an icon's square and its raster along one of two paths. An aligned icon gets a drawn size
 * equal to its raster size at a snapped corner; the rest are centred in the box, with a raster
 * size worked out apart from the drawn one.
 */
#include "tarn/runtime/paint/content/icon_geometry.h"

#include <algorithm>
#include <cmath>

#include "tarn/runtime/paint/content/placement.h"

namespace tarn {
namespace {

uint32_t at_least_one(float v) {
  return static_cast<uint32_t>(std::max(std::round(v), 1.0f));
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
    // The 1/64 slack keeps float noise from adding a pixel: 24.01 gives 24, but 24.02 gives 25.
    const float n = std::max(std::ceil(i - 1.0f / 64), 1.0f);
    return {snap_coordinate(in.content_min[0] + (cw - i) / 2, in.motion_offset[0]),
            snap_coordinate(in.content_min[1] + (ch - i) / 2, in.motion_offset[1]), n,
            static_cast<uint32_t>(n)};
  }
  float g = i;
  uint32_t n = at_least_one(i);
  if (!in.frame_scaled) {
    const float z = std::max(in.icon_size, 0.0f) * in.device_scale;
    const float bw = in.box_max[0] - in.box_min[0];
    const float bh = in.box_max[1] - in.box_min[1];
    // Growth needs an icon size within 1/512 of whole device pixels, and fades with scale: at 1.01
    // the factor is 0.68.
    const float f = std::abs(z - std::round(z)) < 1.0f / 512
                        ? std::clamp(1 - 32 * std::abs(in.node_scale - 1), 0.0f, 1.0f)
                        : 0.0f;
    g = i + (std::min(bw, bh) - i) * f;
    // Undoes the later stretch: 30 drawn pixels at node scale 1.5 and raster scale 1 need 20.
    n = in.follows_node_scale ? at_least_one(g / std::max(in.node_scale / in.raster_scale, 0.0001f))
                              : at_least_one(in.raster_scale * z);
  }
  const float cx = (in.box_min[0] + in.box_max[0]) / 2;
  const float cy = (in.box_min[1] + in.box_max[1]) / 2;
  return {cx - g / 2, cy - g / 2, g, n};
}

}  // namespace tarn
