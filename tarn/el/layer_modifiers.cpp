/*
 * Modifiers for clipping, layering, tooltips and text input, chained on a temporary element.
 * Settings go to the visual record, to the element extras or, for snapping and drawing on top, to
 * bits in the element's own flags. clip_fade_linear() changes what soft_clip() stored, so it has
 * to come after it.
 */
#include <cmath>
#include <utility>

#include "tarn/el/el.h"

namespace tarn {

El&& El::clip(float radius) && {
  ElVisual& v = visual_mut();
  v.clip_content = 1;
  v.clip_radius = radius;
  return std::move(*this);
}

// Stores the radii alone; clip_content is set by clip().
El&& El::clip_corners(float r0, float r1, float r2, float r3) && {
  visual_mut().clip_radii = std::array<float, 4>{r0, r1, r2, r3};
  return std::move(*this);
}

El&& El::soft_clip(std::array<float, 4> insets, std::array<float, 4> fades) && {
  // The sign is kept free to mark the ramp, so a width given as -8 is stored as 8.
  for (float& f : fades)
    f = std::fabs(f);
  visual_mut().soft_clip = SoftEdgeClip{insets, fades};
  return std::move(*this);
}

// The walk reads a negative fade width as a linear ramp.
El&& El::clip_fade_linear() && {
  // Without a soft clip there is nothing to mark, and the early return avoids asking for a visual
  // record. Taking fabs first keeps a repeated call from flipping the sign back: 8 becomes -8 and
  // stays -8.
  if (!visual || !(*visual)->soft_clip) return std::move(*this);
  for (float& f : visual_mut().soft_clip->fades)
    f = -std::fabs(f);
  return std::move(*this);
}

El&& El::cutout_circle(float x, float y, float clear, float whole) && {
  visual_mut().cutout = CutoutCircle{x, y, clear, whole};
  return std::move(*this);
}

El&& El::cache_layer() && {
  visual_mut().cache_layer = 1;
  return std::move(*this);
}

El&& El::no_snap() && {
  flags |= kNoSnap;
  return std::move(*this);
}

El&& El::transform_origin(float x, float y) && {
  visual_mut().transform_origin = std::array<float, 2>{x, y};
  return std::move(*this);
}

El&& El::on_top() && {
  flags |= kOnTop;
  return std::move(*this);
}

El&& El::z_index(std::int16_t z) && {
  // Zero on an element without a visual record needs no record; with one, it is written so that it
  // replaces an earlier z.
  if (z == 0 && !visual) return std::move(*this);
  visual_mut().z = z;
  return std::move(*this);
}

El&& El::tooltip(std::string text) && {
  element_extras_mut().tooltip = std::move(text);
  return std::move(*this);
}

El&& El::tooltip_when_truncated() && {
  element_extras_mut().tooltip_when_truncated = 1;
  return std::move(*this);
}

El&& El::tooltip_always() && {
  element_extras_mut().tooltip_always = 1;
  return std::move(*this);
}

El&& El::tooltip_side(TooltipSide side) && {
  element_extras_mut().tooltip_side = side;
  return std::move(*this);
}

El&& El::text_input_target(std::uint8_t kind) && {
  Extras& x = element_extras_mut();
  x.text_input_target = 1;
  x.text_input_kind = kind;
  return std::move(*this);
}

}  // namespace tarn
