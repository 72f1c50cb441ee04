/*
 * Turns a node's picture into one display list record and keeps the time of the next animation
 * wake. paint_node_image gathers the box, corners and clip; push_image fits the picture, gets its
 * atlas slot and appends the record. The returned slot then tells whether an animation is running,
 * and earlier_image_wake merges its next change into the content state that the pass shares.
 */
#include "tarn/runtime/paint/content/image.h"

#include <algorithm>
#include <cmath>

#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/content/content_cx.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

// Caps each corner at half the rect's shorter side but keeps its sign, since the cap works on the
// magnitude: -20 in a 30 by 50 rect becomes -15.
Vec4 limited_radii(const Vec4& radii, const Vec4& rect) {
  const float half = std::min(rect.z, rect.w) / 2;
  const auto limit = [&](float r) { return std::copysign(std::min(std::abs(r), half), r); };
  return Vec4{limit(radii.x), limit(radii.y), limit(radii.z), limit(radii.w)};
}

}  // namespace

float image_snap_strength(bool frame_scaled, float node_scale) {
  if (frame_scaled) return 0.0f;
  // Scale 1 gives 1, 1.01 gives 0.68, and 1/32 or more off in either direction gives 0.
  return std::clamp(1 - 32 * std::abs(node_scale - 1), 0.0f, 1.0f);
}

std::optional<ImagePlacement> push_image(DisplayList& list, ImageAtlas& atlas,
                                         const ImageDraw& draw, bool animate, double now) {
  const FittedImage fitted = fit_image(draw.fitting, draw.box, draw.width, draw.height, draw.snap);
  const Vec4& w = fitted.window;
  const float shown_u = w.z - w.x;
  const float shown_v = w.w - w.y;
  // The atlas is asked for the size of the whole picture, not of the window shown: if 100 pixels
  // show half the width, it is asked for 200.
  const std::optional<ImagePlacement> slot = place_image_in_atlas(
      atlas, *draw.image, fitted.rect.z / shown_u, fitted.rect.w / shown_v, animate, now);
  if (!slot) return std::nullopt;
  const auto sw = static_cast<float>(slot->width);
  const auto sh = static_cast<float>(slot->height);
  Instance r;
  r.rect = fitted.rect;
  r.radii =
      draw.fitting.fit == ImageFit::Fill ? draw.radii : limited_radii(draw.radii, fitted.rect);
  r.fill = Vec4{0, 0, 0, draw.opacity};
  r.params = Vec4{static_cast<float>(slot->page), 7, slot->premultiplied ? 1.0f : 0.0f, 1};
  // The window's corner is rounded to a whole texel of the slot, while its extent stays
  // fractional.
  r.uv = Vec4{static_cast<float>(slot->x) + std::round(w.x * sw),
              static_cast<float>(slot->y) + std::round(w.y * sh), shown_u * sw, shown_v * sh};
  r.clip = draw.clip;
  r.fade = draw.fade;
  list.instances.push_back(r);
  return slot;
}

ImageWake earlier_image_wake(const std::optional<ImageWake>& stored, double next_frame,
                             double clock, float rate) {
  // The time left is stretched by the rate: a frame due at 12 with the clock at 10 and rate 0.5
  // wakes at 14. An overdue frame wakes at the clock itself. The rate must not be zero.
  const ImageWake wake{std::max(next_frame - clock, 0.0) / rate + clock, next_frame};
  if (stored && stored->due <= wake.due) return *stored;
  return wake;
}

void paint_node_image(const PaintCx& px, const RetainedNode& node, const ContentPaintCx& cx) {
  if (!node.visual || !(*node.visual)->image || px.paint.images == nullptr) return;
  const ElVisual& visual = **node.visual;
  const LiveImageState& picture = frame_picture(*px.paint.images, *visual.image);
  if (picture.width == 0 || picture.height == 0) return;  // not decoded yet
  const float box_w = std::max(cx.box_max[0] - cx.box_min[0], 0.0f);
  const float box_h = std::max(cx.box_max[1] - cx.box_min[1], 0.0f);
  const std::optional<ImagePlacement> slot =
      push_image(px.paint.display_list, *px.paint.images,
                 {.image = &*visual.image,
                  .width = picture.width,
                  .height = picture.height,
                  .fitting = visual.image_fitting,
                  .box = {cx.box_min[0], cx.box_min[1], box_w, box_h},
                  .radii = {cx.radii[0], cx.radii[1], cx.radii[2], cx.radii[3]},
                  .opacity = cx.opacity,
                  .snap = image_snap_strength(cx.frame_scaled, cx.scale),
                  .clip = cx.clip,
                  .fade = pack_clip_fade(cx.clip_fade, cx.clip)},
                 true, px.motion.clock);
  // The time scale test also guards the division in earlier_image_wake, and being negated it turns
  // away NaN too.
  if (!slot || !slot->running || px.motion.animating == 0 || !(px.motion.time_scale > 0.0f)) return;
  ContentPaintState& state = px.paint.content;
  state.animated_image_on_screen = true;
  state.image_wake = earlier_image_wake(state.image_wake, slot->next_change, px.motion.clock,
                                        px.motion.time_scale);
}

}  // namespace tarn
