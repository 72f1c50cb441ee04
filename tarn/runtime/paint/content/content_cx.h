#pragma once

#include <array>
#include <cstdint>

#include "tarn-core/color.h"
#include "tarn-core/instance.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

// How a node's text and icons pick the scale their atlas entries are
// rasterised at.
enum class RasterMode : std::uint8_t {
  FollowScale = 0,  // the node's own scale
  Quantized = 1,    // the node's scale in quarter octaves
  Fixed = 2,        // `ContentPaintCx::fixed_raster_scale`
};

// What the tree walk hands content paint for one node. Lengths are device
// pixels unless a field says otherwise.
struct ContentPaintCx {
  bool tint_on = false;  // the node's or an ancestor's tint applies
  Color tint;
  bool spin_on = false;     // the node's repeating spin loop runs
  float spin_angle = 0.0f;  // radians
  // The node's frame animates: its content is drawn scaled, not laid out
  // anew; the offset is in logical pixels.
  bool frame_scaled = false;
  float frame_scale = 1.0f;
  std::array<float, 2> frame_offset{};
  bool caret_on = false;
  Vec4 caret_rect;  // x, y, width, height
  // A single-line field's sideways shift, device pixels at the node's scale.
  float field_shift = 0.0f;
  std::array<float, 2> box_min{}, box_max{};
  std::array<float, 2> content_min{}, content_max{};  // inside padding and border
  // The pixel-snap correction the walk applied to the node's origin.
  std::array<float, 2> snap_offset{};
  std::array<float, 2> icon_size{};  // logical pixels
  // The part of the node's position that comes from motion.
  std::array<float, 2> motion_offset{};
  std::array<float, 4> radii{};  // top-left first
  float scale = 1.0f;            // the node's own scale
  float opacity = 1.0f;          // accumulated
  float reveal = 1.0f;           // draw-on progress of vector shapes
  Vec4 clip = kUnboundedClip;    // edges
  ClipFade clip_fade;
  float hover_mix = 0.0f;    // amount of the alternate content colour
  float tint_amount = 0.0f;  // amount of the tint
  float fixed_raster_scale = 1.0f;
  // What of the node can be visible vertically.
  float band_top = -1000000.0f;
  float band_bottom = 1000000.0f;
  // Placed at sub-pixel positions: nothing is snapped, and text keeps
  // whole-pixel glyph origins with the fraction applied as a shift.
  bool moving = false;
  RasterMode raster_mode = RasterMode::FollowScale;
};

}  // namespace tarn
