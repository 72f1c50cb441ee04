#pragma once

#include <array>
#include <cstdint>

namespace tarn {

// What sizes and places a node's icon; lengths in device pixels unless a
// field says otherwise.
struct IconGeometryInput {
  std::array<float, 2> box_min{}, box_max{};
  std::array<float, 2> content_min{}, content_max{};
  std::array<float, 2> motion_offset{};
  float icon_size = 0.0f;  // the smaller of the icon's two sizes, logical pixels
  float device_scale = 1.0f;
  float node_scale = 1.0f;
  float raster_scale = 1.0f;
  bool frame_scaled = false;
  bool follows_node_scale = true;  // the raster scale follows the node's scale
  bool moving = false;
  bool full_color = false;
  float rotation = 0.0f;
};

struct IconGeometry {
  float x = 0.0f;  // top-left
  float y = 0.0f;
  float size = 0.0f;         // drawn size
  uint32_t raster_size = 1;  // the atlas entry's pixels
};

// The icon's raster size and where it is drawn: centred in the box,
// growing towards the box's size at the node's own scale; or, for an
// upright still icon at the node's own scale, its content size rounded
// up to whole pixels at a snapped position, drawn texel for texel.
[[nodiscard]] IconGeometry content_icon_geometry(const IconGeometryInput& in);

}  // namespace tarn
