#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/records/layer_composite.h"
#include "tarn/runtime/paint/records/pixel_snap.h"

namespace tarn {

// A hard clip with its soft edges; rectangles are edges (left, top, right,
// bottom) in window device pixels.
struct SoftClip {
  Vec4 clip = kUnboundedClip;
  Vec4 fade_widths;                   // 0: a hard edge; above 2^17 stop-tagged
  Vec4 fade_starts = kUnboundedClip;  // where each ramp starts
};

// The clip a node's records carry while the walk visits it, and the
// absolute clip it is culled against.
struct WalkClip {
  // Relative to the innermost open layer scope, which resets it.
  SoftClip current;
  std::optional<RoundedClip> rounded;
  // The absolute clip: cut by every clip, never reset by a layer scope.
  SoftClip visible;
};

// What the walk hands from a node to its children.
struct PaintRecord {
  WalkClip clip;

  // Opacity: the pair handed to the node's painters and children (the
  // node's, then its layer's), the first child's pending opacity, and the
  // layer's opacity with its bounds and limit.
  std::array<float, 2> opacity{1.0f, 1.0f};
  float first_child_opacity = 1.0f;
  float layer_opacity = 1.0f;
  Vec4 layer_bounds{-std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::infinity()};
  float layer_limit = std::numeric_limits<float>::infinity();

  // Scale and blur, with the scale at the last flight origin.
  float scale = 1.0f;
  float blur = 0.0f;
  float flight_scale = 1.0f;
  // Where the ancestors' scaling moves a point: drawn = scale x point +
  // shift, in logical units.
  float scale_shift_x = 0.0f;
  float scale_shift_y = 0.0f;

  // Offsets: the content origin, the accumulated offset (vertical first)
  // and the offset a flight undoes.
  float origin_x = 0.0f;
  float origin_y = 0.0f;
  float offset_y = 0.0f;
  float offset_x = 0.0f;
  float flight_undo_x = 0.0f;
  float flight_undo_y = 0.0f;

  // A colour washed over the subtree (when `wash_set`), and the hover
  // factor.
  Color wash;
  float wash_amount = 0.0f;
  float hover = 0.0f;

  // Stamped on every record of the node in the owner list.
  uint32_t owner = 0;

  // Layers: the rotation index (0 none, else index + 1), inside a cached
  // layer, the skip flag, a hidden subtree and the raster mode (0, 1, 2).
  uint32_t rotation = 0;
  uint8_t in_cache_layer = 0;
  uint8_t skip = 0;
  uint8_t hidden = 0;
  uint8_t raster_mode = 0;

  // Pixel snapping: the snap-blend number (0 none), unsnapped, and a
  // frame without layout.
  uint32_t snap_blend = 0;
  uint8_t unsnapped = 0;
  uint8_t no_layout_frame = 0;
  // Kept with the other bytes: among the floats it would pad the record.
  bool wash_set = false;
  // The snap a parent that draws a box of its own hands its children.
  std::optional<SnapHint> snap_hint;
};

// The record of the tree's root, `root_offset` the runtime's vertical root
// offset.
[[nodiscard]] inline PaintRecord root_paint_record(float root_offset) {
  PaintRecord r;
  r.origin_y = -root_offset;
  r.offset_y = -root_offset;
  return r;
}

}  // namespace tarn
