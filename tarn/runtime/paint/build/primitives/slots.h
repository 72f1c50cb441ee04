#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tarn-core/instance.h"
#include "tarn/el/records.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/layer_composite.h"

namespace tarn {

// A node's box as its decoration records carry it.
struct PaintBox {
  Vec4 rect;   // x, y, width, height
  Vec4 radii;  // top-left first; negative for continuous corners
  Vec4 clip = kUnboundedClip;
  UVec4 fade;
};

// The box a backdrop blur lies under, in device pixels.
struct BackdropBox {
  Vec4 rect;   // x, y, width, height
  Vec4 radii;  // magnitudes, top-left first
  bool continuous = false;
};

// Appends a record that blurs what is drawn behind the box, cut by `clip`
// and, when one is active, the rounded clip; returns the corner radius of
// the blurred box, negative for continuous corners.
float push_backdrop_blur(DisplayList& list, float blur, const BackdropBox& box, const Vec4& clip,
                         const ClipFade& fade, const std::optional<RoundedClip>& rounded,
                         float scale, float opacity);

struct PushedEffectSlot {
  bool layer = false;  // the slot sits in a layer scope of its own
  std::size_t index = 0;
};

// Appends the effect's slot; a translucent one is wrapped in a layer scope
// that carries the opacity.
PushedEffectSlot push_effect_slot(DisplayList& list, const Effect& effect, const PaintBox& box,
                                  float scale, float opacity);

}  // namespace tarn
