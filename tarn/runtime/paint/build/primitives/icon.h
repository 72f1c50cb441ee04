#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "tarn/runtime/paint/build/primitives/gradients.h"
#include "tarn/runtime/paint/build/primitives/icon_quad.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/icon_state.h"

namespace tarn {

class TextContext;
namespace icon {
struct IconSource;
}

// One icon to draw: its raster size in pixels (the exact size a little
// below it picks the raster's phase) and its placement in device pixels.
struct IconDraw {
  const icon::IconSource* icon = nullptr;
  uint32_t pixel_size = 0;
  float exact_size = 0.0f;
  bool mirror = false;
  IconPlacement placement;
  // Animated icons: the node that draws it, the frame time and whether the
  // icon counts as seen (above 0).
  uint64_t node_key = 0;
  double frame_time = 0.0;
  float visibility = 1.0f;
};

// Appends the icon's atlas quad, the current frame of an animated one
// unless `still` is set; false while the icon has no slot.
bool push_icon(TextContext& text, IconPaintState& state, DisplayList& list, bool still,
               const IconDraw& draw, const PaintColors& colors);

// Appends the current frame of an animated icon, timed from the node's
// first drawing of it; false when it has none to show, or is drawn too
// faint to see.
bool push_animated_icon(TextContext& text, IconPaintState& state, DisplayList& list,
                        const IconDraw& draw, const PaintColors& colors);

}  // namespace tarn
